// The raise hooks inside a program: exceptions that the program catches are classified as
// handled and never reported, the handled cache takes repeated raises, and ExceptionManager
// reports a caught exception with the call stack of its raise.

#include "crash/dispatch/events.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/entry/exception_manager.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

struct Reports {
    int Unhandled = 0;
    int Handled = 0;
    std::string LastClass;
    TDadeviStackList LastStack;
    pid_t RanIn = 0;
};

class RaiseCheck : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Reporter().Active.load()) << "the hooks start the reporter before main";
        // Counts unhandled reports; the tests expect none, so any call here means an exception was
        // taken as unhandled.
        DadeviGlobalHandlers.ExceptionNotify = [this](TDadeviExceptionRecord&, bool&) {
            ++reports_.Unhandled;
        };
        // Keeps the class, a copy of the call stack and the thread that ran the event, for the
        // ExceptionManager test.
        DadeviGlobalHandlers.HandledExceptionNotify = [this](TDadeviExceptionRecord& record, bool&) {
            ++reports_.Handled;
            reports_.LastClass = record.ExceptionObject->ClassName;
            reports_.LastStack = *record.CallStack;
            reports_.RanIn = gettid();
        };
        // Emptied before each test, so cache counts start from zero.
        Reporter().HandledCache.Clear();
    }
    // The handlers capture this, so they are reset before the fixture is destroyed and can never
    // run against a dead fixture.
    void TearDown() override { DadeviGlobalHandlers = {}; }
    Reports reports_;
};

// noinline keeps a frame of its own, which the stack test looks for by name.
[[gnu::noinline]] void throwRuntimeError() {
    throw std::runtime_error("caught later");
}

// Each value of Place instantiates a separate function, and so a separate raise place.
// out_of_range is caught through its logic_error base.
template <int Place> [[gnu::noinline]] void throwAndCatchAt() {
    try {
        throw std::out_of_range("place " + std::to_string(Place));
    } catch (const std::logic_error&) {
    }
}

// The exception is caught in several ways: directly, by an outer catch after an inner clause that
// does not match, rethrown with throw, through an exception_ptr, and on another thread. None of
// them may reach either handler.
TEST_F(RaiseCheck, ExceptionsTheProgramCatchesAreNotReported) {
    try {
        throwRuntimeError();
    } catch (const std::exception&) {
    }
    try {
        try {
            throwRuntimeError();
        } catch (const std::invalid_argument&) {
            ADD_FAILURE() << "wrong clause";
        }
    } catch (...) {
    }
    try {
        try {
            throwRuntimeError();
        } catch (const std::runtime_error&) {
            throw; // rethrown and caught outside
        }
    } catch (const std::exception&) {
    }
    std::exception_ptr saved;
    try {
        throwRuntimeError();
    } catch (...) {
        saved = std::current_exception();
    }
    try {
        std::rethrow_exception(saved);
    } catch (const std::runtime_error&) {
    }
    std::thread([] {
        try {
            throwRuntimeError();
        } catch (const std::exception&) {
        }
    }).join();
    EXPECT_EQ(reports_.Unhandled, 0);
    EXPECT_EQ(reports_.Handled, 0);
}

TEST_F(RaiseCheck, RepeatedRaiseAtOnePlaceIsClassifiedOnce) {
    // Twenty raises from the same place must leave a single cache entry.
    for (int i = 0; i < 20; ++i)
        throwAndCatchAt<0>();
    EXPECT_EQ(Reporter().HandledCache.Count(), 1u);
}

TEST_F(RaiseCheck, CacheKeepsTheLastTenPlaces) {
    // The fold expression calls throwAndCatchAt<0> through <11> in order. That is twelve distinct
    // places, more than the cache holds, so the count stops at kCapacity.
    [this]<int... Places>(std::integer_sequence<int, Places...>) {
        (throwAndCatchAt<Places>(), ...);
    }
    (std::make_integer_sequence<int, 12>());
    EXPECT_EQ(Reporter().HandledCache.Count(), THandledCache::kCapacity);
    EXPECT_EQ(reports_.Unhandled, 0);
}

TEST_F(RaiseCheck, ExceptionManagerReportsACaughtExceptionWithItsRaiseStack) {
    try {
        throwRuntimeError();
    } catch (const std::exception&) {
        // Called inside the catch with null arguments; it returns false, and the handled handler
        // must run exactly once, in this same thread.
        EXPECT_FALSE(ExceptionManager(nullptr, nullptr, 0, nullptr));
    }
    EXPECT_EQ(reports_.Handled, 1);
    EXPECT_EQ(reports_.LastClass, "std::runtime_error");
    EXPECT_EQ(reports_.RanIn, gettid()) << "events run in the raising thread";
    bool throwerFound = false;
    for (const TDadeviStackEntry& entry : reports_.LastStack)
        if (entry.Procedure.find("throwRuntimeError") != std::string::npos &&
            entry.Unit == "raise_check_test.cpp" && entry.Line > 0)
            throwerFound = true;
    EXPECT_TRUE(throwerFound) << "the raise's frames are gone, the raw stack copy has them";
}

TEST_F(RaiseCheck, ThreadRegistryEntersThreadsWhileTheyLive) {
    TDadeviThreadInfo main;
    // On Linux the main thread's ID equals the process ID, so getpid finds the main thread's
    // entry.
    ASSERT_TRUE(Reporter().Threads.Find(getpid(), main));
    EXPECT_TRUE(main.MainThread);
    EXPECT_NE(main.StackBase, 0u);
    pid_t worker = 0;
    TDadeviThreadInfo seen;
    bool found = false;
    std::thread([&] {
        worker = gettid();
        // Looked up from inside the worker while it runs; after join the same lookup must fail.
        found = Reporter().Threads.Find(worker, seen);
    }).join();
    EXPECT_TRUE(found);
    EXPECT_TRUE(seen.Started);
    EXPECT_FALSE(seen.IsFrameworkThread());
    EXPECT_NE(seen.StartRoutine, nullptr);
    EXPECT_FALSE(Reporter().Threads.Find(worker, seen)) << "gone once it ended";
}

} // namespace
