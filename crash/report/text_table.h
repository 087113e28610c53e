#pragma once

// The reporter's text table: 158 texts by index, with the built-in English defaults.
//   crash/report/text_table.h: TDadeviTextTable, DadeviDefaultText, DadeviText.
// Every title and heading of the report and the dialogs is taken from here by index, so
// that a translated table translates them all.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Every index of the table by name, in the order of the table.
enum TDadeviTextIndex : std::size_t {
    // Message captions
    txInformationCaption = 0,
    txQuestionCaption,
    txErrorCaption,
    // Detailed dialog
    txErrorOccurred,
    txDialogHeader,
    txGeneral,
    txGeneralTitle,
    txCallStack,
    txCallStackTitle,
    txModules,
    txModulesTitle,
    txProcesses,
    txProcessesTitle,
    txAssembler,
    txAssemblerTitle,
    txCpu,
    txCpuTitle,
    txOk,
    txTerminate,
    txRestart,
    txDetails,
    txHelp,
    txSendViaInternet,
    txAttachScreenshot,
    txCopyToClipboard,
    txSupportPage,
    // Classic dialog
    txClassicApology,
    txRestartApplication,
    txTerminateApplication,
    txTellUs,
    txReportCreated,
    txSeeReportData,
    txClickHere,
    txWhatWereYouDoing,
    txEmailAddress,
    txSendErrorReport,
    txDontSend,
    // General data: group titles and the names of their items
    txApplication,
    txStartDate,
    txNameDescription,
    txVersionNumber,
    txParameters,
    txCompilationDate,
    txUpTime,
    txException,
    txExceptionDate,
    txExceptionAddress,
    txModuleName,
    txModuleVersion,
    txExceptionType,
    txExceptionMessage,
    txReportId,
    txReportCount,
    txReportStatus,
    txReportNote,
    txUser,
    txUserId,
    txUserName,
    txUserEmail,
    txUserCompany,
    txUserPrivileges,
    txActiveControls,
    txFormClass,
    txFormText,
    txControlClass,
    txControlText,
    txComputer,
    txComputerName,
    txTotalMemory,
    txFreeMemory,
    txTotalDisk,
    txFreeDisk,
    txSystemUpTime,
    txProcessor,
    txDisplayMode,
    txDisplayDpi,
    txVideoCard,
    txPrinter,
    txOperatingSystem,
    txOsType,
    txOsBuild,
    txOsUpdate,
    txOsLanguage,
    txOsCharset,
    txNetwork,
    txIpAddress,
    txSubmask,
    txGateway,
    txDns1,
    txDns2,
    txDhcp,
    txCustomInformation,
    // Call stack columns
    txAddress,
    txModule,
    txUnit,
    txClass,
    txProcedure,
    txLine,
    // Threads
    txMain,
    txExceptionThread,
    txRunningThread,
    txCallingThread,
    txThreadId,
    txPriority,
    txThreadClass,
    // Leaks
    txMemoryLeak,
    txLeakData,
    txLeakType,
    txLeakTotalSize,
    txLeakCount,
    // Progress window
    txSendCaption,
    txMessage,
    txResolvingDns,
    txLogin,
    txConnecting,
    txConnected,
    txSendingMessage,
    txMessageSent,
    txSelectProject,
    txSearching,
    txModifying,
    txDisconnecting,
    txDisconnected,
    // Reproduce request
    txRequest,
    txDescribeSteps,
    txRequestOk,
    // Modules list
    txHandle,
    txModuleFileName,
    txModuleDescription,
    txModuleFileVersion,
    txModuleSize,
    txModuleModified,
    txModulePath,
    // Processes list
    txProcessId,
    txProcessName,
    txProcessDescription,
    txProcessVersion,
    txProcessMemory,
    txProcessPriority,
    txProcessThreads,
    txProcessPath,
    // CPU
    txRegisters,
    txStack,
    txMemoryDump,
    // Delivery results
    txSentSuccessfully,
    txSendingFailed,
    txBugClosed,
    txUnknownError,
    txInvalidLogin,
    txInvalidSearch,
    txInvalidSelection,
    txInvalidInsert,
    txInvalidModify,
    // Other messages
    txNotUsed,
    txMultiFreeLeak,
    txOverrunLeak,
    txFrozenApplication,
    txInvalidEmail,
    kDadeviTextTableSize
};

// A text table as an options object holds it: a text never set stands for its default; a
// text set to empty (a translation may leave one out) stays empty.
using TDadeviTextTable = std::array<std::optional<std::string>, kDadeviTextTableSize>;

// The built-in English text of an index; empty for an index out of range.
std::string_view DadeviDefaultText(std::size_t index);

// The text of an index in a table, its default when the table never set it.
std::string_view DadeviText(const TDadeviTextTable& texts, std::size_t index);
