#include "exception_handler.h"

#include "crash/entry/reporting_application.h"

void tratarExcecao() {
    HandleFrameworkException();
}
