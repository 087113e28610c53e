#pragma once

#include <QString>

// Where errors go that no handler of the program catches: the crash reporter, which
// reports them as its options say; the program goes on. Called inside a catch block,
// for the exception being handled there, so the reporter sees it where it was raised.
// A lost connection to the central server is no fault of the program: the user is told
// that the server does not answer (once per action) and nothing is reported.
void tratarExcecao();

// Runs `step` and hands whatever it throws to tratarExcecao.
template <typename Step> void protegido(Step&& step) {
    try {
        step();
    } catch (...) {
        tratarExcecao();
    }
}

// The text that tells the user the central server `servidor` does not answer, and the
// reason alone, as a line of a longer message.
QString mensagemServidorSemResposta(const QString& servidor);
QString servidorSemResposta(const QString& servidor);
