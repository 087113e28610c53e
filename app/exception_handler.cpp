#include "exception_handler.h"

#include "base/configuration.h"
#include "base/message_box.h"
#include "crash/entry/reporting_application.h"
#include "data/database_error.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

namespace {

// Whether the current exception says that the server is gone.
bool connectionLost() {
    try {
        throw;
    } catch (const DatabaseError& error) {
        return error.connectionLost();
    } catch (...) {
        return false;
    }
}

// Told once per action: the steps after a failed one may meet the same absent server,
// and the user needs one box, not one per step. An action ends when the event loop takes
// over again, or at the latest when the user presses a key or a button anew.
bool told = false;

class NextAction : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Shortcut:
            told = false;
            break;
        default:
            break;
        }
        return false;
    }
};

void avisaServidorSemResposta() {
    if (told) return;
    told = true;
    mostraMensagem(mensagemServidorSemResposta(configuracao().IPServidor));
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) {
        told = false;
        return;
    }
    static NextAction* watch = nullptr;
    if (!watch) {
        watch = new NextAction;
        watch->setParent(application);
        application->installEventFilter(watch);
    }
    QTimer::singleShot(0, application, [] { told = false; });
}

} // namespace

QString servidorSemResposta(const QString& servidor) {
    return "o servidor central " + servidor + " não responde";
}

QString mensagemServidorSemResposta(const QString& servidor) {
    return "O servidor central " + servidor +
           " não responde.\rAs alterações ainda não gravadas continuam pendentes e serão gravadas "
           "quando ele voltar a responder.";
}

void tratarExcecao() {
    if (connectionLost()) return avisaServidorSemResposta();
    HandleFrameworkException();
}
