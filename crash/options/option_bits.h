#pragma once

// The named bits of the options that are sets of switches, for the options object and the
// report settings alike.
//   crash/options/option_bits.h: TDadeviLogFlag, TDadeviDialogFlag, TDadeviSendFlag,
//   TDadeviStackFlag, TDadeviThreadFlag.

// Bits of LogFlags.
enum TDadeviLogFlag : unsigned {
    lfCountDuplicates = 0,
    lfAskReproduceSteps = 1,
    lfDeleteOnVersionChange = 2,
    lfComputerNameInFileName = 3,
    lfModulesAndProcesses = 4,
    lfAssemblerAndCpu = 5,
};

// Bits of DialogFlags.
enum TDadeviDialogFlag : unsigned {
    dfSendTicked = 0,       // detailed dialog: the send box starts ticked
    dfScreenshotTicked = 1, // detailed dialog: the screenshot box starts ticked
    dfClipboardBox = 2,     // detailed dialog: the clipboard box is shown
    dfDetailsLink = 3,      // classic dialog: the link to the detailed dialog is shown
    dfStartExpanded = 4,    // detailed dialog: opens with its pages
    dfKeepOnTop = 5,
    dfCustomLook = 6,
    dfOfferSending = 7,  // send controls shown when a delivery is configured
    dfScreenshotBox = 8, // detailed dialog: the screenshot box may be shown
    dfCustomButton = 9,
};

// Bits of SendFlags.
enum TDadeviSendFlag : unsigned {
    sfShowProgress = 0,
    sfShowResultBox = 1,
    sfSendWholeLog = 2,
    sfSendXmlCopy = 3,
    sfSendScreenshot = 4,
    sfScreenshotForegroundOnly = 5,
    sfSendLastHtmlPage = 6,
    sfBackgroundThread = 7,
    sfTimeInAttachmentNames = 8,
    sfComputerInAttachmentNames = 9,
};

// Bits of StackFlags: which entries the call stack table shows, which threads are traced.
enum TDadeviStackFlag : unsigned {
    stShowProcedureEntries = 0, // entries of kind 2
    stShowUnitEntries = 1,      // entries of kind 3
    stTraceFrameworkThreads = 2,
    stTracePlainThreads = 3,
};

// Bits of ThreadFlags that carry names of their own.
enum TDadeviThreadFlag : unsigned {
    tfPauseFrameworkThreads = 0,
    tfNeverPauseMainThread = 1,
    tfPausePlainThreads = 2,
    tfUseMainModuleOptions = 3,
    tfClipboardOnFailedDelivery = 4,
    tfKeepFailedArchive = 5,
    tfKeepSafeCallPrefixed = 6,
    tfCallStandardHandler = 7,
};
