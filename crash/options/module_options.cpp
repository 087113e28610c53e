/*
 * Builds the table that maps each plain option's name to a getter, which writes the value as text,
 * and a setter, which parses it back. Small templates over member pointers keep each entry to one
 * macro line. Flags are read and written as "0" or "1", and numbers as decimal text checked
 * against their member's type. Ranged options are also checked against the bounds given in the
 * table, and texts are copied unchanged. The table is built on the first call and keeps the order
 * of its entries.
 */
#include "crash/options/module_options.h"

#include <charconv>
#include <limits>

namespace {

using Options = TDadeviModuleOptions;

// The whole text must be one signed decimal: an empty text, "12a", " 12" and "+5" are refused. The
// value is then checked against the target type, so for a std::uint8_t "255" passes and "256"
// fails. For std::uint64_t only negatives are refused, so the accepted range there runs from 0 to
// the largest long long. On refusal value is left unchanged.
template <typename Number> bool parseNumber(std::string_view text, Number& value) {
    long long parsed = 0;
    const char* end = text.data() + text.size();
    auto [next, error] = std::from_chars(text.data(), end, parsed);
    if (error != std::errc() || next != end) return false;
    if constexpr (std::is_same_v<Number, std::uint64_t>) {
        if (parsed < 0) return false;
    } else {
        if (parsed < static_cast<long long>(std::numeric_limits<Number>::min()) ||
            parsed > static_cast<long long>(std::numeric_limits<Number>::max()))
            return false;
    }
    value = static_cast<Number>(parsed);
    return true;
}

template <auto Member> std::string getNumber(const Options& options) {
    // std::to_string promotes a std::uint8_t such as DialogStartTab, so it is written as a number,
    // not a character.
    return std::to_string(options.*Member);
}

template <auto Member> bool setNumber(Options& options, std::string_view text) {
    // The number type comes from the member itself, so each field is checked against its own type;
    // on refusal the option keeps its value.
    return parseNumber(text, options.*Member);
}

// A number restricted to the range the option allows.
template <auto Member, int Low, int High> bool setRanged(Options& options, std::string_view text) {
    // Parses as int and then applies the table's bounds: for SmtpPort "65535" is accepted and
    // "65536" refused, leaving the old port.
    int value = 0;
    if (!parseNumber(text, value) || value < Low || value > High) return false;
    options.*Member = value;
    return true;
}

template <auto Member> std::string getFlag(const Options& options) {
    return options.*Member ? "1" : "0";
}

template <auto Member> bool setFlag(Options& options, std::string_view text) {
    // Only exactly "0" or "1" is accepted; "true" or "01" is refused.
    if (text != "0" && text != "1") return false;
    options.*Member = text == "1";
    return true;
}

template <auto Member> std::string getText(const Options& options) {
    return options.*Member;
}

template <auto Member> bool setText(Options& options, std::string_view text) {
    // Any text is valid, the empty text included.
    options.*Member = std::string(text);
    return true;
}

// #name turns the member's name into the entry's name, so the stored name and the member cannot
// differ.
#define DADEVI_FLAG(name)                                                                                    \
    { #name, getFlag < &Options::name>, setFlag < &Options::name> }
#define DADEVI_NUMBER(name)                                                                                  \
    { #name, getNumber < &Options::name>, setNumber < &Options::name> }
#define DADEVI_RANGED(name, low, high)                                                                       \
    { #name, getNumber < &Options::name>, setRanged < &Options::name, low, high> }
#define DADEVI_TEXT(name)                                                                                    \
    { #name, getText < &Options::name>, setText < &Options::name> }

} // namespace

const std::vector<TDadeviOptionField>& DadeviOptionTable() {
    // Built once on the first call (concurrent first calls wait for it); the returned reference
    // stays valid for the rest of the program.
    static const std::vector<TDadeviOptionField> table = {
        DADEVI_FLAG(ReporterActive),
        DADEVI_RANGED(DialogKind, 0, 3),
        DADEVI_NUMBER(DialogFlags),
        DADEVI_NUMBER(DialogStartTab),
        DADEVI_NUMBER(DialogAutoCloseSeconds),
        DADEVI_TEXT(SupportPageUrl),
        DADEVI_RANGED(TerminateChoice, 0, 2),
        DADEVI_NUMBER(TerminateOfferThreshold),
        DADEVI_FLAG(LogEnabled),
        DADEVI_NUMBER(LogFlags),
        DADEVI_NUMBER(LogMaxReports),
        DADEVI_TEXT(LogLocation),
        DADEVI_FLAG(FiltersEnabled),
        DADEVI_RANGED(MailMode, 0, 3),
        DADEVI_RANGED(WebMode, 0, 6),
        DADEVI_NUMBER(SendFlags),
        DADEVI_TEXT(MailRecipients),
        DADEVI_TEXT(MailSubject),
        DADEVI_TEXT(MailMessage),
        DADEVI_TEXT(MailSender),
        DADEVI_TEXT(SmtpHost),
        DADEVI_RANGED(SmtpPort, 0, 65535),
        DADEVI_TEXT(SmtpUser),
        DADEVI_TEXT(SmtpPassword),
        DADEVI_RANGED(SmtpTls, 0, 3),
        DADEVI_FLAG(ReportInBody),
        DADEVI_TEXT(WebUrl),
        DADEVI_RANGED(WebPort, 0, 65535),
        DADEVI_TEXT(WebUser),
        DADEVI_TEXT(WebPassword),
        DADEVI_TEXT(ProxyHost),
        DADEVI_RANGED(ProxyPort, 0, 65535),
        DADEVI_TEXT(ProxyUser),
        DADEVI_TEXT(ProxyPassword),
        DADEVI_TEXT(TrackerUser),
        DADEVI_TEXT(TrackerPassword),
        DADEVI_TEXT(TrackerProject),
        DADEVI_TEXT(TrackerCategory),
        DADEVI_TEXT(TrackerAssignee),
        DADEVI_TEXT(TrackerExtraId),
        DADEVI_TEXT(ArchivePassword),
        DADEVI_TEXT(ExtraFiles),
        DADEVI_FLAG(FreezeWatchEnabled),
        DADEVI_NUMBER(FreezeTimeoutSeconds),
        DADEVI_RANGED(BurstAction, 0, 2),
        DADEVI_NUMBER(BurstCount),
        DADEVI_NUMBER(BurstMinutes),
        DADEVI_NUMBER(StackFlags),
        DADEVI_NUMBER(ThreadFlags),
        DADEVI_NUMBER(GeneralItems),
        DADEVI_NUMBER(LeakFlags),
        DADEVI_TEXT(LanguageName),
        DADEVI_TEXT(HtmlTemplate),
        DADEVI_TEXT(ProgramVersion),
        DADEVI_NUMBER(BuildTime),
    };
    return table;
}
