#pragma once

#include "app/main_window.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// Shows the window as the program's start does and waits until its activation steps
// have run. A message box raised by them keeps the window from staying active, so
// this waits for the steps themselves.
inline ::testing::AssertionResult startWindow(TFormTabelas& window) {
    QSignalSpy activations(&window, &TFormTabelas::activated);
    window.FormCreate();
    window.show();
    window.activateWindow();
    if (QTest::qWaitFor([&] { return activations.count() == 1; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the activation steps did not run";
}
