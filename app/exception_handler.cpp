#include "exception_handler.h"

#include "message_box.h"

#include <stdexcept>

void tratarExcecao(std::exception_ptr error) {
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = "Exceção desconhecida.";
    }
    mostraMensagem(text);
}

bool TabelasApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        tratarExcecao(std::current_exception());
        return false;
    }
}
