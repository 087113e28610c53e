#include "exception_handler.h"

#include "crash/capture/reporting_application.h"

void tratarExcecao() {
    HandleFrameworkException();
}
