#pragma once

#include <QApplication>
#include <exception>

// Where errors go that no handler of the program catches: the error's text in a
// message box, and the program goes on.
void tratarExcecao(std::exception_ptr error);

// Runs `step` and hands whatever it throws to tratarExcecao.
template <typename Step> void protegido(Step&& step) {
    try {
        step();
    } catch (...) {
        tratarExcecao(std::current_exception());
    }
}

// Event handlers that throw end in tratarExcecao instead of ending the program.
class TabelasApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override;
};
