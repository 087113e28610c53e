// Events go to the components from the last registered to the first, then to the global
// handler; each runs through the raising-thread runner and what escapes it is swallowed.

#include "crash/dispatch/events.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class Events : public testing::Test {
protected:
    // Clears every global handler after each test, so one test's global handlers never fire in the
    // next.
    void TearDown() override { DadeviGlobalHandlers = {}; }

    TDadeviExceptionRecord record_;
    int runnerCalls_ = 0;
    // Declared after record_ so that record_ is built first. The runner counts each call and then
    // runs the handler at once on the test thread, which lets the test count handler runs without
    // needing a second thread.
    TEventDelivery delivery_{record_, [this](const std::function<void()>& handler) {
                                 ++runnerCalls_;
                                 handler();
                             }};
};

TEST_F(Events, ComponentsLastToFirstThenTheGlobalHandler) {
    std::vector<std::string> order;
    TDadeviLog first, second;
    first.Handlers.ExceptionNotify = [&](TDadeviExceptionRecord&, bool&) { order.push_back("first"); };
    second.Handlers.ExceptionNotify = [&](TDadeviExceptionRecord&, bool&) {
        order.push_back("second");
        throw std::runtime_error("escapes the handler");
    };
    DadeviGlobalHandlers.ExceptionNotify = [&](TDadeviExceptionRecord&, bool& continueRun) {
        order.push_back("global");
        continueRun = false;
    };
    first.Handlers.HandledExceptionNotify = [&](TDadeviExceptionRecord&, bool&) {
        order.push_back("handled");
    };

    // False selects the ExceptionNotify handlers. The exception thrown by second does not stop
    // first or the global handler from running. The global handler sets the flag to false, and
    // that value is what the call returns.
    EXPECT_FALSE(DeliverExceptionNotify(delivery_, false));
    EXPECT_EQ(order, (std::vector<std::string>{"second", "first", "global"}));
    EXPECT_EQ(runnerCalls_, 3) << "every handler runs through the raising thread's runner";

    order.clear();
    // True selects HandledExceptionNotify instead. Only first has one, and it leaves the flag
    // untouched, so the call returns true and none of the ExceptionNotify handlers run.
    EXPECT_TRUE(DeliverExceptionNotify(delivery_, true));
    EXPECT_EQ(order, (std::vector<std::string>{"handled"}));
}

TEST_F(Events, ComponentsLeaveTheListWithTheirLifetime) {
    int calls = 0;
    {
        // Constructing a TDadeviLog adds it to the dispatch list, and leaving this scope removes
        // it.
        TDadeviLog component;
        component.Handlers.CustomButtonClick = [&](TDadeviExceptionRecord&, bool& close) {
            ++calls;
            close = true;
        };
        EXPECT_TRUE(DeliverCustomButtonClick(delivery_));
    }
    // With the component gone and no global CustomButtonClick handler set, nothing sets close, so
    // the call returns false and calls stays at 1.
    EXPECT_FALSE(DeliverCustomButtonClick(delivery_));
    EXPECT_EQ(calls, 1);
}

TEST_F(Events, ActionAndErrorEventsCarryTheActionCode) {
    std::vector<TDadeviActionCode> seen;
    DadeviGlobalHandlers.ExceptionActionNotify = [&](TDadeviExceptionRecord&, TDadeviActionCode code,
                                                     bool& execute) {
        seen.push_back(code);
        // Execution is refused only for atSavingLog, which is why the second delivery returns
        // false.
        execute = code != atSavingLog;
    };
    DadeviGlobalHandlers.ExceptionErrorNotify = [&](TDadeviExceptionRecord&, TDadeviActionCode code,
                                                    bool& retry) { retry = code == atSentWeb; };
    EXPECT_TRUE(DeliverActionNotify(delivery_, atShowingDialog));
    EXPECT_FALSE(DeliverActionNotify(delivery_, atSavingLog));
    EXPECT_EQ(seen, (std::vector<TDadeviActionCode>{atShowingDialog, atSavingLog}));
    EXPECT_TRUE(DeliverErrorNotify(delivery_, atSentWeb));
    EXPECT_FALSE(DeliverErrorNotify(delivery_, atSavedLog));
}

TEST_F(Events, StringRequestsCollectLinesAndPasswordsAreCut) {
    TDadeviLog component;
    component.Handlers.CustomDataRequest = [](TDadeviExceptionRecord&, std::vector<std::string>& lines) {
        lines.push_back("Version=3");
    };
    DadeviGlobalHandlers.CustomDataRequest = [](TDadeviExceptionRecord&, std::vector<std::string>& lines) {
        lines.push_back("User=ana");
    };
    std::vector<std::string> lines;
    // The component's line comes before the global handler's line.
    DeliverCustomDataRequest(delivery_, lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Version=3", "User=ana"}));

    DadeviGlobalHandlers.PasswordRequestEx = [](const std::string&, std::string& password) {
        password = std::string(300, 'x');
    };
    // The 300-character password comes back cut to 255 characters.
    EXPECT_EQ(DeliverPasswordRequest(delivery_, "/usr/lib/module.so").size(), 255u);
}

} // namespace
