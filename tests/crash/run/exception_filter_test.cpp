// Filters match an exception's class and every class derived from it.

#include "crash/dispatch/exception_classes.h"
#include "crash/run/exception_filter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>

namespace {

// Checks how exception filters and the exception descriptions they are matched against behave.
// DescribeException turns a static type and an object into a TDadeviExceptionObject with class
// name, message and typed access. FindExceptionFilter then picks a filter from a list by class,
// inheritance, kind and Active flag. Small local types cover virtual, diamond and non-polymorphic
// inheritance.
struct Base {
    virtual ~Base() = default;
};
struct Left : virtual Base {};
struct Right : virtual Base {};
// Diamond holds one shared Base through both Left and Right, so a filter naming Base or Right must
// still reach it.
struct Diamond : Left, Right {};
struct Plain {};

// Passes the static type's typeid, so each object here must be described by its own class; an int
// works as well.
template <typename T> TDadeviExceptionObject describe(T& object) {
    return DescribeException(&typeid(T), &object);
}

TDadeviExceptionFilter filterFor(const std::string& className, TDadeviFilterExceptionKind kind = fkAny) {
    TDadeviExceptionFilter filter;
    filter.ExceptionClassName = className;
    filter.ExceptionKind = kind;
    return filter;
}

TEST(ExceptionFilter, MatchesTheClassAndItsDescendants) {
    std::out_of_range outOfRange("index");
    EDivByZero division(SIGFPE, 0, 0, "Division by zero.");
    Diamond diamond;
    Plain plain;
    struct Case {
        TDadeviExceptionObject Exception;
        std::string ClassName;
        bool Matches;
    } cases[] = {
        {describe(outOfRange), "std::out_of_range", true},
        {describe(outOfRange), "std::logic_error", true},
        {describe(outOfRange), "std::exception", true},
        {describe(outOfRange), "std::runtime_error", false},
        {describe(division), "EIntError", true},
        {describe(division), "EExternal", true},
        {describe(division), "EMathError", false},
        {describe(diamond), "(anonymous namespace)::Right", true},
        {describe(diamond), "(anonymous namespace)::Base", true},
        {describe(plain), "(anonymous namespace)::Plain", true},
        {describe(plain), "std::exception", false},
    };
    for (const Case& c : cases) {
        // A single fkAny filter per case, so only the class hierarchy decides the match.
        const std::vector<TDadeviExceptionFilter> filters = {filterFor(c.ClassName)};
        EXPECT_EQ(FindExceptionFilter(filters, c.Exception, false) != nullptr, c.Matches)
            << c.Exception.ClassName << " against " << c.ClassName;
    }
}

TEST(ExceptionFilter, KindInactiveFiltersAndOrder) {
    std::runtime_error error("x");
    const TDadeviExceptionObject exception = describe(error);
    std::vector<TDadeviExceptionFilter> filters = {filterFor("std::exception", fkHandled),
                                                   filterFor("std::runtime_error", fkUnhandled),
                                                   filterFor("std::exception")};
    // The filters are tried in list order. With true the fkHandled filter at index 0 wins; with
    // false it is passed over and the fkUnhandled one at index 1 wins.
    EXPECT_EQ(FindExceptionFilter(filters, exception, true), &filters[0]);
    EXPECT_EQ(FindExceptionFilter(filters, exception, false), &filters[1]);
    filters[1].Active = false;
    // An inactive filter is skipped, so the next match, the fkAny one, is returned.
    EXPECT_EQ(FindExceptionFilter(filters, exception, false), &filters[2]);
    EXPECT_EQ(FindExceptionFilter({}, exception, false), nullptr);
}

TEST(ExceptionObject, DescribesClassAndMessage) {
    std::invalid_argument error("bad value");
    const TDadeviExceptionObject described = describe(error);
    EXPECT_EQ(described.ClassName, "std::invalid_argument");
    EXPECT_EQ(described.Message, "bad value");
    // As<T> gives the object through a base class and nullptr for an unrelated class.
    EXPECT_EQ(described.As<std::logic_error>(), &error);
    EXPECT_EQ(described.As<EAbort>(), nullptr);
    int number = 3;
    EXPECT_EQ(describe(number).Message, "");
    EXPECT_EQ(describe(number).ClassName, "int");
}

TEST(ExceptionObject, CurrentCaughtExceptionInsideACatchClause) {
    // Outside any catch clause there is nothing caught, so the description is empty.
    EXPECT_TRUE(CurrentCaughtException().Empty());
    try {
        throw std::range_error("out of range");
    } catch (const std::exception&) {
        const TDadeviExceptionObject current = CurrentCaughtException();
        EXPECT_EQ(current.ClassName, "std::range_error");
        EXPECT_EQ(current.Message, "out of range");
    }
}

} // namespace
