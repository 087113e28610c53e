#pragma once

// The options that steer the crash reporter, one object per module, with their defaults.
//   crash/options/module_options.h: TDadeviModuleOptions, TDadeviModuleOptionsEx,
//   TDadeviExceptionFilter, DadeviOptionTable.

#include "crash/options/option_bits.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Which exceptions a filter applies to.
enum TDadeviFilterExceptionKind : std::uint8_t { fkAny = 0, fkHandled = 1, fkUnhandled = 2 };

// The dialog a matching filter asks for; 1 keeps DialogKind.
enum TDadeviFilterDialog : std::uint8_t {
    fdNone = 0,
    fdKeep = 1,
    fdMessageBox = 2,
    fdClassic = 3,
    fdDetailed = 4,
};

// Who deals with a matching exception: nobody, the framework alone, or the reporter.
enum TDadeviFilterHandler : std::uint8_t { fhNothing = 0, fhFramework = 1, fhReporter = 2 };

enum TDadeviFilterAction : std::uint8_t { faNone = 0, faTerminate = 1, faRestart = 2 };

struct TDadeviExceptionFilter {
    bool Active = true;
    // Matches this class and every class derived from it.
    std::string ExceptionClassName;
    // When not empty, replaces the message shown to the user.
    std::string CustomMessage;
    TDadeviFilterExceptionKind ExceptionKind = fkAny;
    TDadeviFilterDialog DialogOverride = fdKeep;
    TDadeviFilterHandler Handler = fhReporter;
    TDadeviFilterAction Action = faNone;

    bool operator==(const TDadeviExceptionFilter&) const = default;
};

constexpr std::size_t kDadeviTextCount = 158;

class TDadeviModuleOptions {
public:
    bool ReporterActive = true;
    int DialogKind = 2; // 0 none, 1 message box, 2 classic, 3 detailed
    std::uint16_t DialogFlags = 399;
    std::uint8_t DialogStartTab = 0;
    int DialogAutoCloseSeconds = 0;
    std::string SupportPageUrl;
    int TerminateChoice = 2; // 0 no control, 1 terminate, 2 restart
    int TerminateOfferThreshold = 3;
    bool LogEnabled = true;
    std::uint32_t LogFlags = (1u << lfModulesAndProcesses) | (1u << lfAssemblerAndCpu);
    int LogMaxReports = 32;
    std::string LogLocation;
    bool FiltersEnabled = true;
    std::vector<TDadeviExceptionFilter> Filters;
    int MailMode = 0; // 0 none, 1 mail client, 2 SMTP server, 3 each recipient's mail exchanger
    int WebMode = 0;  // 0 none, 1 HTTP, 2 HTTPS, 3 FTP, 4 Bugzilla, 5 FogBugz, 6 Mantis
    std::uint16_t SendFlags = 81;
    // The delivery settings: e-mail, web upload, proxy, tracker and archive.
    std::string MailRecipients; // separated by ";" or ","
    std::string MailSubject;
    std::string MailMessage;
    std::string MailSender = "dadevilog@example.com";
    std::string SmtpHost;
    int SmtpPort = 25;
    std::string SmtpUser;
    std::string SmtpPassword;
    // 0 the plain dialogue; 1 STARTTLS when the server offers it; 2 TLS from the first byte;
    // 3 STARTTLS required (nothing is sent, the login least of all, without it).
    int SmtpTls = 0;
    bool ReportInBody = false; // e-mail only: the report in the body, no log copy in the archive
    std::string WebUrl;
    int WebPort = 0; // when not 0, replaces the URL's port
    std::string WebUser;
    std::string WebPassword;
    std::string ProxyHost;
    int ProxyPort = 8080;
    std::string ProxyUser;
    std::string ProxyPassword;
    std::string TrackerUser;
    std::string TrackerPassword;
    std::string TrackerProject;
    std::string TrackerCategory;
    std::string TrackerAssignee;
    std::string TrackerExtraId;
    std::string ArchivePassword;
    std::string ExtraFiles; // separated by ";"
    bool FreezeWatchEnabled = false;
    int FreezeTimeoutSeconds = 60;
    int BurstAction = 2; // 0 none, 1 terminate, 2 restart
    int BurstCount = 10;
    int BurstMinutes = 1;
    std::uint32_t StackFlags = 0x0F;
    std::uint32_t ThreadFlags =
        (1u << tfUseMainModuleOptions) | (1u << tfClipboardOnFailedDelivery) | (1u << tfKeepSafeCallPrefixed);
    std::uint64_t GeneralItems = (std::uint64_t{1} << 48) - 1;
    std::uint8_t LeakFlags = 0;
    std::string LanguageName = "English";
    // The text table; a text never set stands for its built-in English default, a text set
    // to empty stays empty.
    std::array<std::optional<std::string>, kDadeviTextCount> Texts;
    std::string HtmlTemplate = "<html><body><%HTML_TAG%></body></html>";
    // What the build step records of the program file: the program's version and the time
    // it was linked (seconds since 1970; 0 when unknown).
    std::string ProgramVersion;
    std::int64_t BuildTime = 0;

    bool SendFlag(TDadeviSendFlag flag) const { return (SendFlags >> flag) & 1u; }
    bool ThreadFlag(TDadeviThreadFlag flag) const { return (ThreadFlags >> flag) & 1u; }
    bool DialogFlag(TDadeviDialogFlag flag) const { return (DialogFlags >> flag) & 1u; }
    bool LogFlag(TDadeviLogFlag flag) const { return (LogFlags >> flag) & 1u; }
    bool StackFlag(TDadeviStackFlag flag) const { return (StackFlags >> flag) & 1u; }
    bool UseMainModuleOptions() const { return ThreadFlag(tfUseMainModuleOptions); }
    bool KeepSafeCallPrefixed() const { return ThreadFlag(tfKeepSafeCallPrefixed); }
    bool CallStandardHandler() const { return ThreadFlag(tfCallStandardHandler); }

    bool operator==(const TDadeviModuleOptions&) const = default;
};

// The working copy that one report run uses.
class TDadeviModuleOptionsEx : public TDadeviModuleOptions {
public:
    // Copies every option and every filter.
    void Assign(const TDadeviModuleOptions& source) { static_cast<TDadeviModuleOptions&>(*this) = source; }
};

// One named option of the table that the stored form and the options tool read and write.
struct TDadeviOptionField {
    std::string_view Name;
    // Writes the option's value as text, and reads it back; false when the text is no
    // valid value.
    std::string (*Get)(const TDadeviModuleOptions&);
    bool (*Set)(TDadeviModuleOptions&, std::string_view);
};

// Every plain option, in the order of the options table. Filters and texts are written as
// "Filter.N.Field" and "Text.N" (see options_text.h).
const std::vector<TDadeviOptionField>& DadeviOptionTable();
