#include "crash/symbols/resolve.h"

#include <gtest/gtest.h>

namespace {

struct TSplitCase {
    const char* Name;
    const char* Unit;
    const char* ClassName;
    const char* Procedure;
};

const TSplitCase kSplitCases[] = {
    // Three parts: unit, class and procedure; the first is dropped.
    {"Exceptions::TExceptionThread::Execute", "exceptions.cpp", "TExceptionThread", "Execute"},
    // Deeper scopes: the last two are class and procedure.
    {"quelvora::crash::TExceptionThread::Execute()", "x.cpp", "TExceptionThread", "Execute"},
    // Two parts whose first is a class.
    {"TFormTabelas::BotCapsulasClick(QObject*)", "main_window.cpp", "TFormTabelas", "BotCapsulasClick"},
    // Two parts whose first is the unit's name without extension, in any case: no class.
    {"Main_Window::ShowTable", "main_window.cpp", "", "ShowTable"},
    {"stack_scan::Consider", "dir/stack_scan.cpp", "", "Consider"},
    // One part.
    {"VerificaLogin", "login.cpp", "", "VerificaLogin"},
    {"main", "", "", "main"},
    // A leading "@" becomes "_".
    {"@HandleAnyException", "system.cpp", "", "_HandleAnyException"},
    {"TObject::@Create", "system.cpp", "TObject", "_Create"},
    // Brackets hide their "::"; parameters and qualifiers are dropped.
    {"std::vector<std::pair<int, a::b>>::push_back(x::y const&)", "", "vector<std::pair<int, a::b>>",
     "push_back"},
    {"ns::TMap::operator()(int) const", "", "TMap", "operator()"},
    {"ns::TMap::operator<(ns::TMap const&)", "", "TMap", "operator<"},
    {"ns::TMap::operator<<=(int)", "", "TMap", "operator<<="},
    {"(anonymous namespace)::Helper(int)", "", "", "Helper"},
    {"(anonymous namespace)::TLocal::Run()", "", "TLocal", "Run"},
    {"", "", "", ""},
};

TEST(QualifiedName, SplitsAsTheTableSays) {
    for (const TSplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.Name);
        const TDadeviSplitName split = SplitQualifiedName(c.Name, c.Unit);
        EXPECT_EQ(split.ClassName, c.ClassName);
        EXPECT_EQ(split.Procedure, c.Procedure);
    }
}

TEST(QualifiedName, CutsLongNamesTo64Characters) {
    const std::string longName(100, 'p');
    const TDadeviSplitName split = SplitQualifiedName(std::string(80, 'c') + "::" + longName, "");
    EXPECT_EQ(split.ClassName, std::string(64, 'c'));
    EXPECT_EQ(split.Procedure, std::string(64, 'p'));
}

TEST(QualifiedName, Demangles) {
    EXPECT_EQ(DemangleSymbol("_ZN2ns4TFoo3BarEi"), "ns::TFoo::Bar(int)");
    EXPECT_EQ(DemangleSymbol("getpid"), "getpid");
    EXPECT_EQ(DemangleSymbol("_Zbroken"), "_Zbroken");
    EXPECT_EQ(DemangleSymbol(nullptr), "");
}

} // namespace
