#pragma once

// Where errors go that no handler of the program catches: the crash reporter, which
// reports them as its options say; the program goes on. Called inside a catch block,
// for the exception being handled there, so the reporter sees it where it was raised.
void tratarExcecao();

// Runs `step` and hands whatever it throws to tratarExcecao.
template <typename Step> void protegido(Step&& step) {
    try {
        step();
    } catch (...) {
        tratarExcecao();
    }
}
