// The options object, its stored form and the section of the program file that holds it.

#include "crash/options/options_section.h"
#include "crash/options/options_text.h"
#include "crash/report/text_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(ModuleOptions, DefaultsAreThoseOfAFreshObject) {
    const TDadeviModuleOptions options;
    EXPECT_TRUE(options.ReporterActive);
    EXPECT_EQ(options.DialogKind, 2);
    EXPECT_EQ(options.DialogFlags, 399); // members 0-3, 7, 8
    EXPECT_EQ(options.SendFlags, 81);    // members 0, 4, 6
    EXPECT_EQ(options.LogFlags, (1u << 4) | (1u << 5));
    EXPECT_EQ(options.StackFlags, 0x0Fu);
    EXPECT_EQ(options.ThreadFlags, (1u << 3) | (1u << 4) | (1u << 6));
    EXPECT_TRUE(options.UseMainModuleOptions());
    EXPECT_TRUE(options.KeepSafeCallPrefixed());
    EXPECT_FALSE(options.CallStandardHandler());
    // All 48 general items are on: bits 0 to 47.
    EXPECT_EQ(options.GeneralItems, (std::uint64_t{1} << 48) - 1);
    EXPECT_EQ(options.TerminateChoice, 2);
    EXPECT_EQ(options.TerminateOfferThreshold, 3);
    EXPECT_EQ(options.LogMaxReports, 32);
    EXPECT_EQ(options.FreezeTimeoutSeconds, 60);
    EXPECT_FALSE(options.FreezeWatchEnabled);
    EXPECT_EQ(options.BurstAction, 2);
    EXPECT_EQ(options.BurstCount, 10);
    EXPECT_EQ(options.BurstMinutes, 1);
    EXPECT_EQ(options.LanguageName, "English");
    EXPECT_NE(options.HtmlTemplate.find("<%HTML_TAG%>"), std::string::npos);
    EXPECT_TRUE(options.Filters.empty());
}

TEST(ModuleOptions, AssignCopiesEveryOptionAndFilter) {
    TDadeviModuleOptions source;
    std::string error;
    for (const char* line :
         {"DialogKind=3", "LogLocation=c:\\logs", "Filter.0.ExceptionClassName=EAccessViolation",
          "Filter.0.Action=2", "Filter.1.ExceptionClassName=std::exception", "Text.5=Geral",
          "GeneralItems=7"}) {
        // Key and value are split at the first '='.
        const std::string text = line;
        const std::size_t equals = text.find('=');
        ASSERT_TRUE(SetOption(source, text.substr(0, equals), text.substr(equals + 1), error)) << error;
    }
    TDadeviModuleOptionsEx working;
    working.Assign(source);
    // Compared through the base class, so only the members of TDadeviModuleOptions are checked;
    // Filter.0 and Filter.1 produce two filters, and Action 2 reads as faRestart.
    EXPECT_TRUE(static_cast<const TDadeviModuleOptions&>(working) == source);
    ASSERT_EQ(working.Filters.size(), 2u);
    EXPECT_EQ(working.Filters[0].Action, faRestart);
}

TEST(OptionsText, OnlyChangedOptionsAreStoredAndReadBack) {
    TDadeviModuleOptions options;
    // Defaults are not written, so a fresh object stores nothing.
    EXPECT_EQ(WriteOptionsText(options), "");
    // A newline and a backslash in a value must survive the stored form, since the read-back
    // object must equal the original.
    options.LogLocation = "line one\nline\\two";
    options.MailMode = 3;
    TDadeviExceptionFilter filter;
    filter.ExceptionClassName = "EDivByZero";
    filter.Handler = fhNothing;
    options.Filters.push_back(filter);
    const std::string stored = WriteOptionsText(options);

    TDadeviModuleOptions read;
    EXPECT_TRUE(ReadOptionsText(stored, read).empty());
    EXPECT_TRUE(read == options);
}

// A translation may leave a text out on purpose: set to empty, it stays empty in the stored
// form and in the table; a text never set is the default.
TEST(OptionsText, ATextSetToEmptyStaysEmpty) {
    TDadeviModuleOptions options;
    options.Texts[txClassicApology] = "";
    options.Texts[txOk] = "&Fechar";
    const std::string stored = WriteOptionsText(options);
    // Only texts differing from their defaults are stored, in index order, one "Text.index=value"
    // per line; an empty text keeps its line with nothing after '='.
    EXPECT_EQ(stored, "Text.17=&Fechar\nText.26=\n");
    TDadeviModuleOptions read;
    EXPECT_TRUE(ReadOptionsText(stored, read).empty());
    EXPECT_TRUE(read == options);
    EXPECT_EQ(DadeviText(read.Texts, txClassicApology), "");
    EXPECT_EQ(DadeviText(read.Texts, txOk), "&Fechar");
    EXPECT_EQ(DadeviText(read.Texts, txErrorOccurred), "Error occurred");
}

TEST(OptionsText, BadLinesAreSkippedWithTheirReasons) {
    TDadeviModuleOptions options;
    const auto problems =
        ReadOptionsText("DialogKind=9\nNoSuch=1\nno equals sign\nMailMode=2\nText.158=x\n", options);
    EXPECT_EQ(problems.size(), 4u);
    EXPECT_EQ(options.DialogKind, 2) << "an invalid value keeps the default";
    EXPECT_EQ(options.MailMode, 2);
}

class OptionsSection : public testing::Test {
protected:
    void SetUp() override {
        // Works on a copy of the running test program, so the section is written into a real ELF
        // file; the process ID keeps concurrent runs apart.
        file_ = fs::temp_directory_path() / ("options-section-" + std::to_string(getpid()));
        fs::copy_file("/proc/self/exe", file_, fs::copy_options::overwrite_existing);
    }
    void TearDown() override { fs::remove(file_); }
    fs::path file_;
};

TEST_F(OptionsSection, AbsentSectionMeansDefaults) {
    // A fresh copy has no options section, and loading then gives the defaults.
    EXPECT_FALSE(ReadOptionsSection(file_).has_value());
    EXPECT_TRUE(LoadModuleOptions(file_) == TDadeviModuleOptions());
}

TEST_F(OptionsSection, WrittenSectionIsReadBackAndRewrittenInPlace) {
    const auto size = fs::file_size(file_);
    WriteOptionsSection(file_, "DialogKind=0\n");
    EXPECT_EQ(ReadOptionsSection(file_).value(), "DialogKind=0\n");
    EXPECT_EQ(LoadModuleOptions(file_).DialogKind, 0);
    const auto withSection = fs::file_size(file_);
    // Repeated writes of a section of the same length must reuse the space, not append new data.
    for (int i = 0; i < 5; ++i)
        WriteOptionsSection(file_, "DialogKind=1\n");
    EXPECT_EQ(fs::file_size(file_), withSection) << "a rewrite does not grow the file";
    EXPECT_LT(withSection - size, 4096u) << "the section, a copy of the name table and one header";
    EXPECT_EQ(LoadModuleOptions(file_).DialogKind, 1);
    // The rewritten file must still be executable by its owner.
    EXPECT_NE(fs::status(file_).permissions() & fs::perms::owner_exec, fs::perms::none);
}

TEST_F(OptionsSection, NotAnElfFileIsRefused) {
    const fs::path text = file_.string() + ".txt";
    { std::ofstream(text) << "plain text"; }
    // Reading and writing both refuse a file that is not ELF by throwing.
    EXPECT_THROW(ReadOptionsSection(text), std::runtime_error);
    EXPECT_THROW(WriteOptionsSection(text, "x"), std::runtime_error);
    fs::remove(text);
}

} // namespace
