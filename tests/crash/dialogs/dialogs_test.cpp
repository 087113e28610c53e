// The reporter's dialogs, real widgets on the offscreen platform, driven the way the report
// run's dialog step drives them: what they show under the options, what the user's answers
// change in the run, and the window state file.
#include "crash/dialogs/classic_dialog.h"
#include "crash/dialogs/detailed_dialog.h"
#include "crash/dialogs/dialog_state_file.h"
#include "crash/dialogs/progress_window.h"
#include "crash/dispatch/reporter_state.h"
#include "crash/report/bug_report.h"
#include "crash/report/report_items.h"
#include "crash/run/dialog_step.h"
#include "crash/run/log_step.h"
#include "crash/run/termination.h"
#include "temporary_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSettings>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

namespace {

// argc and argv live at namespace scope because QApplication keeps references to them for as long
// as it exists, and the one built in SetUpTestSuite is never deleted.
int argc = 1;
char name[] = "dialogs_test";
char* argv[] = {name, nullptr};

using TAnswer = std::function<void(QWidget& modal)>;

// Answers the modal windows that show, one answer each, in order; a window left without an
// answer is closed so that a failing test ends.
class Answers {
public:
    // Polls every 20 ms. The connection belongs to Timer_, so it ends when this object is
    // destroyed.
    explicit Answers(std::vector<TAnswer> answers) : Answers_(std::move(answers)) {
        QObject::connect(&Timer_, &QTimer::timeout, [this] { answer(); });
        Timer_.start(20);
    }
    std::vector<std::string> Seen; // object names, or the box's text

private:
    // Looks for a modal window that has not been answered yet. A window counts as new whenever it
    // differs from the last one answered. When a box closes, the dialog beneath it becomes the
    // active modal again and is answered a second time. This is why Seen can read "DL_MS_DIALOG",
    // "Invalid email.", "DL_MS_DIALOG".
    void answer() {
        QWidget* modal = QApplication::activeModalWidget();
        // Returns when there is no modal, or when the same modal is still up and its answer is
        // pending or running.
        if (!modal || modal == Last_) return;
        Last_ = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        // For a message box, its text is recorded, since such boxes carry no useful object name.
        // Other windows record their object name.
        Seen.push_back(box ? box->text().toStdString() : modal->objectName().toStdString());
        // Answers are used strictly in order, one per new window. Next_ moves forward when the
        // lambda is built, not when it runs.
        if (Next_ < Answers_.size()) {
            // From a call of its own: an answer that opens a box waits in the box's loop, and
            // this timer does not fire again before it returned.
            QTimer::singleShot(0, modal, [answer = Answers_[Next_++], modal] { answer(*modal); });
        } else if (box) {
            // Once the answers run out, a box is dismissed with Ok and any other window is closed,
            // so a test whose windows differ from what it expected still ends.
            box->button(QMessageBox::Ok)->click();
        } else {
            modal->close();
        }
    }
    std::vector<TAnswer> Answers_;
    std::size_t Next_ = 0;
    // QPointer becomes null when the window is deleted. A later window that happens to be
    // allocated at the same address is then not mistaken for the one already answered.
    QPointer<QWidget> Last_;
    // Declared last, so it is destroyed first and no timeout can fire into members that are
    // already gone.
    QTimer Timer_;
};

// Searches all descendants, not only direct children, and returns the first match. A missing name
// throws with both names instead of returning null, so a test never dereferences a null pointer.
template <typename T = QWidget> T& child(QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        throw std::runtime_error(std::string("no ") + name + " in " + window.objectName().toStdString());
    return *found;
}

// click() emits clicked synchronously, so the button's handler has run by the time this returns.
void click(QWidget& window, const char* name) {
    child<QAbstractButton>(window, name).click();
}

// A link in a QLabel is not a button, so a press and release at (2,2) are delivered straight to
// the label with sendEvent. The release carries NoButton because no button is held after it.
void clickLabel(QWidget& label) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), label.mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), label.mapToGlobal(QPointF(2, 2)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &press);
    QApplication::sendEvent(&label, &release);
}

// isVisibleTo(&window) judges visibility relative to the dialog, so hidden children are left out
// even when the dialog itself is not mapped. Unnamed widgets and Qt's internal "qt_" widgets are
// skipped. Sorting makes the comparison independent of creation order.
std::vector<std::string> visibleNames(QWidget& window) {
    std::vector<std::string> names;
    for (QWidget* widget : window.findChildren<QWidget*>())
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith("qt_") &&
            widget->isVisibleTo(&window))
            names.push_back(widget->objectName().toStdString());
    std::sort(names.begin(), names.end());
    return names;
}

// Builds a report with two stack frames in one thread, 4242. The second frame is a copy of the
// first with FirstEntry cleared and a different procedure. The detailed-dialog test reads that
// second frame's procedure back from the call stack list.
std::string report() {
    TDadeviReportInput input;
    input.Exception.ClassName = "EDialogTest";
    input.Exception.Message = "Something broke";
    input.StartTime = 1717416000;
    input.ExceptionTime = 1717416005;
    TDadeviStackEntry entry;
    entry.Kind = ekLine;
    entry.RaisingThread = true;
    entry.FirstEntry = true;
    entry.ThreadId = 4242;
    entry.Address = 0x401000;
    entry.Unit = "tabelas.cpp";
    entry.Procedure = "SalvaTabela";
    entry.Line = 12;
    // Both frames start as the same entry. Only the second is changed afterwards.
    input.Stack = {entry, entry};
    input.Stack[1].FirstEntry = false;
    input.Stack[1].Procedure = "BotSalvarClick";
    // The thread's class is empty. The detailed dialog's thread row is expected to show no empty
    // class for it.
    input.Threads = {
        {.ThreadId = 4242, .PriorityKnown = true, .Priority = 0, .ClassName = "", .MainThread = true}};
    return BuildBugReport(input).Text;
}

class DialogsTest : public ::testing::Test {
protected:
    // Creates the one QApplication the process may have, the first time any test in the suite
    // runs. The null check leaves an existing instance alone.
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    }
    // Run is declared before Context, so it is already constructed when Context(Run) receives it.
    // Reporter() is shared across tests, so every field these tests read is reset here.
    DialogsTest() : Context(Run) {
        Options->Assign(TDadeviModuleOptions{});
        // The context and the fixture share one options object, so a test's later changes to
        // Options are seen by the step.
        Context.Options = Options;
        Context.Settings.Texts = Options->Texts;
        Context.DialogKind = Options->DialogKind;
        Context.Record.ReportText = report();
        Run.Request.OutputMode = omWindowed;
        TReporterState& state = Reporter();
        state.ReportCount = 1;
        state.TerminationRequested = false;
        state.DuplicateRun = false;
        state.UserEmail.clear();
        state.ReproduceText.clear();
        state.LastExceptionMessage = "Something broke";
        state.CustomMessage.clear();
        // Removes the folder holding the dialog state file, so no stored place, size or email
        // carries over between tests. The next LoadDialogWindowState recreates the file with its
        // defaults.
        std::filesystem::remove_all(std::filesystem::path(DialogStateFileName().toStdString()).parent_path());
    }
    // The dialog step as the run calls it.
    void showDialogs(std::vector<TAnswer> answers) {
        // The test bodies change Options after the fixture was built, so these copies are
        // refreshed right before each run of the step.
        Context.DialogKind = Options->DialogKind;
        Context.Settings.Texts = Options->Texts;
        Context.Settings.LogFlags = Options->LogFlags;
        // Replacing Shown drops the previous Answers and its Seen list, and starts a fresh timer
        // before the step blocks in its modal loop.
        Shown = std::make_unique<Answers>(std::move(answers));
        // Failure records the step writes to standard error, such as eeShowError, end up in
        // Failures for the assertions.
        testing::internal::CaptureStderr();
        ShowDialogStep(Context);
        Failures = testing::internal::GetCapturedStderr();
    }

    TReportRun Run;
    TReportRunContext Context;
    std::shared_ptr<TDadeviModuleOptionsEx> Options = std::make_shared<TDadeviModuleOptionsEx>();
    std::unique_ptr<Answers> Shown;
    std::string Failures;
};

// With default options the classic dialog, DL_MS_DIALOG, is the only window. Closing it leaves
// both the send choice and the termination request unset.
TEST_F(DialogsTest, DefaultOptionsShowTheApologyTheMessageTheLinkAndOkOnly) {
    std::vector<std::string> names;
    std::string apology, message, close;
    showDialogs({[&](QWidget& dialog) {
        names = visibleNames(dialog);
        apology = child<QLabel>(dialog, "Apology").text().toStdString();
        message = child<QLabel>(dialog, "ExceptionMessage").text().toStdString();
        close = child<QAbstractButton>(dialog, "CloseButton").text().toStdString();
        click(dialog, "CloseButton");
    }});
    EXPECT_EQ(Shown->Seen, std::vector<std::string>{"DL_MS_DIALOG"});
    EXPECT_EQ(names, (std::vector<std::string>{"Apology", "Band", "CloseButton", "DetailsLink",
                                               "ErrorPicture", "ExceptionMessage", "SeeReportData"}));
    EXPECT_EQ(apology, "The application has encountered a problem. We are sorry for the inconvenience.");
    EXPECT_EQ(message, "Something broke");
    EXPECT_EQ(close, "&OK");
    EXPECT_FALSE(Reporter().UserChoseSend);
    EXPECT_FALSE(TerminationRequested());
    EXPECT_EQ(Failures.find("eeShowError"), std::string::npos) << Failures;
}

// Each of the 400 lines ends in CR LF, and the label shows each pair as one line break. The
// expected text is therefore one character shorter per line: message.size() - 400.
TEST_F(DialogsTest, AVeryLongMessageScrollsInsideADialogThatFitsTheScreen) {
    std::string message;
    for (int line = 0; line < 400; ++line)
        message += "Linha " + std::to_string(line) + " de uma mensagem muito comprida.\r\n";
    Reporter().LastExceptionMessage = message;
    QRect shown, area;
    std::string text;
    showDialogs({[&](QWidget& dialog) {
        shown = dialog.frameGeometry();
        area = dialog.screen()->availableGeometry();
        text = child<QLabel>(dialog, "ExceptionMessage").text().toStdString();
        click(dialog, "CloseButton");
    }});
    // The frame geometry, including the title bar, must lie within the screen's available area.
    EXPECT_TRUE(area.contains(shown)) << shown.height() << " of " << area.height();
    EXPECT_EQ(text.size(), message.size() - 400) << "the whole message, CR LF as line breaks";
}

// MailMode 3 offers sending. Both buttons are tried in the same fixture, and each run's choice is
// read from Reporter() right after it.
TEST_F(DialogsTest, SendingOfferedShowsTheSendControlsAndTheButtonsChooseIt) {
    Options->MailMode = 3;
    Options->LogFlags |= 1u << lfAskReproduceSteps;
    struct Case {
        const char* Button;
        bool SendChosen;
    };
    for (const Case& c : {Case{"SendButton", true}, Case{"CloseButton", false}}) {
        SCOPED_TRACE(c.Button);
        std::vector<std::string> names;
        std::string close;
        showDialogs({[&](QWidget& dialog) {
            names = visibleNames(dialog);
            close = child<QAbstractButton>(dialog, "CloseButton").text().toStdString();
            click(dialog, c.Button);
        }});
        for (const char* control : {"SendTitle", "SendText", "EmailEdit", "SendButton", "ReproduceEdit"})
            EXPECT_NE(std::find(names.begin(), names.end(), control), names.end()) << control;
        EXPECT_EQ(close, "&Don't Send");
        EXPECT_EQ(Reporter().UserChoseSend, c.SendChosen);
    }
    // A duplicate offers no sending.
    Reporter().DuplicateRun = true;
    std::vector<std::string> names;
    showDialogs({[&](QWidget& dialog) {
        names = visibleNames(dialog);
        click(dialog, "CloseButton");
    }});
    EXPECT_EQ(std::find(names.begin(), names.end(), "SendButton"), names.end());
}

// ReportCount stands for how many reports this run has made. Only the fourth one offers the
// restart box. Ticking it sets the termination request and TerminateChoice.
TEST_F(DialogsTest, TheFourthRunOffersTheRestartBoxAndTickingItRequestsARestart) {
    for (int run = 1; run <= 4; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        Reporter().ReportCount = run;
        bool offered = false;
        showDialogs({[&](QWidget& dialog) {
            auto* box = dialog.findChild<QCheckBox*>("TerminateBox");
            offered = box && box->isVisibleTo(&dialog);
            if (offered) {
                EXPECT_EQ(box->text(), "Restart application.");
                box->setChecked(true);
            }
            click(dialog, "CloseButton");
        }});
        EXPECT_EQ(offered, run == 4);
        EXPECT_EQ(TerminationRequested(), run == 4);
    }
    EXPECT_EQ(Options->TerminateChoice, 2) << "a restart";
}

// The first answer follows the link in the classic dialog. The second answer handles the detailed
// dialog the link opens.
TEST_F(DialogsTest, TheLinkOpensTheDetailedDialogExpandedForTheSameReport) {
    bool expanded = false;
    std::string pages, firstStackRow, caption, cutCells;
    showDialogs({[&](QWidget& dialog) { clickLabel(child(dialog, "DetailsLink")); },
                 [&](QWidget& dialog) {
                     caption = dialog.windowTitle().toStdString();
                     expanded = child(dialog, "Pages").isVisible();
                     auto& tabs = child<QTabWidget>(dialog, "Pages");
                     for (int i = 0; i < tabs.count(); ++i)
                         pages += tabs.tabText(i).toStdString() + ",";
                     auto& stack = child<QTreeWidget>(dialog, "CallStackList");
                     // No address or module name is cut, whatever narrower widths were stored.
                     const QFontMetrics metrics(stack.font());
                     for (int i = 0; i < stack.topLevelItemCount(); ++i)
                         for (int j = 0; j < stack.topLevelItem(i)->childCount(); ++j)
                             for (int c : {0, 1})
                                 if (metrics.horizontalAdvance(stack.topLevelItem(i)->child(j)->text(c)) >
                                     stack.header()->sectionSize(c))
                                     cutCells += stack.topLevelItem(i)->child(j)->text(c).toStdString() + " ";
                     // Guarded so that missing rows leave firstStackRow empty and the EXPECT
                     // fails, rather than indexing a missing item. The top row is the thread;
                     // child 1, column 4 holds the second frame's procedure.
                     if (stack.topLevelItemCount() > 0 && stack.topLevelItem(0)->childCount() > 1)
                         firstStackRow = stack.topLevelItem(0)->text(0).toStdString() + "|" +
                                         stack.topLevelItem(0)->child(1)->text(4).toStdString();
                     click(dialog, "OkButton");
                 }});
    EXPECT_EQ(Shown->Seen, (std::vector<std::string>{"DL_MS_DIALOG", "DL_DIALOG"}));
    EXPECT_EQ(caption, "Error occurred");
    EXPECT_TRUE(expanded);
    EXPECT_EQ(pages, "General,Call Stack,Modules,Processes,Assembler,CPU,");
    EXPECT_EQ(firstStackRow, "Running Thread: ID=4242; Priority=0; [Main]|BotSalvarClick")
        << "no \"*\", no empty class";
    EXPECT_EQ(cutCells, "");
}

// First answer: an address without "@" is refused with a box. Second answer: dismisses that box.
// Third answer: empties the field and closes the dialog that shows again. An empty field is
// accepted, so nothing is stored.
TEST_F(DialogsTest, AnInvalidAddressKeepsTheDialogOpenAndAValidOneIsStoredAndReported) {
    Options->MailMode = 3;
    showDialogs({[&](QWidget& dialog) {
                     child<QLineEdit>(dialog, "EmailEdit").setText("  maria.farmacia ");
                     click(dialog, "SendButton");
                 },
                 [&](QWidget& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click(); },
                 [&](QWidget& dialog) {
                     child<QLineEdit>(dialog, "EmailEdit").clear();
                     click(dialog, "CloseButton");
                 }});
    // After the box the dialog is still there, and ends once the field is empty.
    EXPECT_EQ(Shown->Seen, (std::vector<std::string>{"DL_MS_DIALOG", "Invalid email.", "DL_MS_DIALOG"}));
    EXPECT_EQ(Reporter().UserEmail, "");
    // Report item 3.3 is where the accepted address is written into the report text. It stays
    // empty here.
    EXPECT_EQ(ReadItem(Context.Record.ReportText, "3.3"), "");

    showDialogs({[&](QWidget& dialog) {
        // The surrounding spaces are trimmed before checking, storing and writing the report item.
        child<QLineEdit>(dialog, "EmailEdit").setText(" maria@farmacia.pt ");
        click(dialog, "SendButton");
    }});
    EXPECT_EQ(Shown->Seen, std::vector<std::string>{"DL_MS_DIALOG"});
    EXPECT_EQ(Reporter().UserEmail, "maria@farmacia.pt");
    EXPECT_EQ(ReadItem(Context.Record.ReportText, "3.3"), "maria@farmacia.pt");
    // A valid address is also saved to the state file, which is why the next dialog offers it.
    EXPECT_EQ(LoadDialogWindowState().Email, "maria@farmacia.pt");

    // The stored address is offered next time; an empty field is accepted.
    std::string offered;
    showDialogs({[&](QWidget& dialog) {
        offered = child<QLineEdit>(dialog, "EmailEdit").text().toStdString();
        child<QLineEdit>(dialog, "EmailEdit").clear();
        click(dialog, "SendButton");
    }});
    EXPECT_EQ(offered, "maria@farmacia.pt");
    EXPECT_EQ(Shown->Seen, std::vector<std::string>{"DL_MS_DIALOG"});
}

// Builds an address of exactly 254 characters. The local part is 64 characters; "@f" brings the
// total to 66; each "." plus a 63-character label adds 64, giving 130 and then 194, and stops
// because 258 would exceed 254. A final "." plus 59 'p' characters makes it 194 + 60 = 254.
TEST_F(DialogsTest, AnAddressMailCannotCarryIsRefusedAndOneAtTheLimitsIsTaken) {
    Options->MailMode = 3;
    const std::string local64(64, 'm');
    const std::string domain = "." + std::string(63, 'd');
    std::string atTotalLimit = local64 + "@f";
    while (atTotalLimit.size() + domain.size() <= 254)
        atTotalLimit += domain;
    atTotalLimit += "." + std::string(254 - atTotalLimit.size() - 1, 'p');
    ASSERT_EQ(atTotalLimit.size(), 254u);
    struct Case {
        std::string Address;
        bool Taken;
    };
    // Refused: too long overall, a space, non-ASCII characters, a tab, DEL, a 65-character local
    // part, and 255 characters in total. Taken: exactly 64 and exactly 254 characters, and a "+"
    // in the local part.
    for (const Case& c :
         {Case{std::string(5000, 'a') + "@farmacia.pt", false}, Case{"maria silva@farmacia.pt", false},
          Case{"joão@farmácia.pt", false}, Case{"maria\t@farmacia.pt", false},
          Case{"maria\x7f@farmacia.pt", false}, Case{local64 + "m@farmacia.pt", false},
          Case{atTotalLimit + "p", false}, Case{local64 + "@farmacia.pt", true}, Case{atTotalLimit, true},
          Case{"maria+tabelas@farmacia.pt", true}}) {
        // Cleared each iteration so a taken address from an earlier case cannot satisfy a later
        // check.
        Reporter().UserEmail.clear();
        showDialogs({[&](QWidget& dialog) {
                         child<QLineEdit>(dialog, "EmailEdit").setText(QString::fromStdString(c.Address));
                         click(dialog, "SendButton");
                     },
                     [&](QWidget& next) {
                         if (auto* box = qobject_cast<QMessageBox*>(&next))
                             box->button(QMessageBox::Ok)->click();
                     },
                     [&](QWidget& dialog) {
                         child<QLineEdit>(dialog, "EmailEdit").clear();
                         click(dialog, "SendButton");
                     }});
        // Failure messages show only the first 40 characters and the length, so the 5000-character
        // case stays readable.
        const std::string shown = c.Address.substr(0, 40) + "... (" + std::to_string(c.Address.size()) + ")";
        if (c.Taken) {
            EXPECT_EQ(Shown->Seen, std::vector<std::string>{"DL_MS_DIALOG"}) << shown;
            EXPECT_EQ(Reporter().UserEmail, c.Address) << shown;
        } else {
            EXPECT_EQ(Shown->Seen,
                      (std::vector<std::string>{"DL_MS_DIALOG", "Invalid email.", "DL_MS_DIALOG"}))
                << shown;
            EXPECT_TRUE(Reporter().UserEmail.empty()) << shown;
        }
    }
}

// The reproduce text is trimmed, and the report then gains a "Request:" line with the text after
// it.
TEST_F(DialogsTest, TheReproduceTextBecomesTheRequestGroup) {
    Options->LogFlags |= 1u << lfAskReproduceSteps;
    showDialogs({[&](QWidget& dialog) {
        child<QPlainTextEdit>(dialog, "ReproduceEdit").setPlainText("  Gravei a tabela de cápsulas\n");
        click(dialog, "CloseButton");
    }});
    EXPECT_EQ(Reporter().ReproduceText, "Gravei a tabela de cápsulas");
    EXPECT_NE(Context.Record.ReportText.find("\r\nRequest:\r\n"), std::string::npos);
    EXPECT_NE(Context.Record.ReportText.find("Gravei a tabela de cápsulas"), std::string::npos);
}

// With one idle second the dialog closes itself. The 900 ms lower bound leaves slack for timer
// granularity. The send choice already set stays as it is, as the close box would leave it.
TEST_F(DialogsTest, AutoCloseEndsTheDialogAfterItsIdleSecondsAsTheCloseBoxWould) {
    Options->DialogAutoCloseSeconds = 1;
    Options->MailMode = 3;
    Reporter().UserChoseSend = true;
    QElapsedTimer clock;
    clock.start();
    showDialogs({[&](QWidget& dialog) {
        // An invalid address left behind is dropped: nobody is there to read a box.
        child<QLineEdit>(dialog, "EmailEdit").setText("nobody");
    }});
    EXPECT_GE(clock.elapsed(), 900) << "not at once";
    EXPECT_EQ(Shown->Seen, std::vector<std::string>{"DL_MS_DIALOG"});
    EXPECT_TRUE(Reporter().UserChoseSend) << "the close box keeps the choice";
    EXPECT_EQ(Reporter().UserEmail, "");
}

// PresetUserChoices ticks the send and screenshot boxes beforehand. Clicking send unticks it, and
// the screenshot box turns disabled with it. The ticked clipboard box becomes UserChoseClipboard.
TEST_F(DialogsTest, TheDetailedDialogsBoxesBecomeTheChoices) {
    Options->DialogKind = 3;
    Options->MailMode = 3;
    Options->DialogFlags |= 1u << 9; // the custom button
    PresetUserChoices(*Options);
    std::vector<std::string> names;
    bool screenshotFollowsSend = false, expanded = true;
    showDialogs({[&](QWidget& dialog) {
        expanded = child(dialog, "Pages").isVisible();
        names = visibleNames(dialog);
        auto& send = child<QCheckBox>(dialog, "SendBox");
        auto& screenshot = child<QCheckBox>(dialog, "ScreenshotBox");
        EXPECT_TRUE(send.isChecked());
        EXPECT_TRUE(screenshot.isChecked());
        send.click();
        screenshotFollowsSend = !screenshot.isEnabled();
        child<QCheckBox>(dialog, "ClipboardBox").click();
        click(dialog, "OkButton");
    }});
    EXPECT_FALSE(expanded) << "collapsed unless DialogFlags member 4 asks otherwise";
    for (const char* control :
         {"SendBox", "ScreenshotBox", "ClipboardBox", "OkButton", "DetailsButton", "CustomButton"})
        EXPECT_NE(std::find(names.begin(), names.end(), control), names.end()) << control;
    EXPECT_EQ(std::find(names.begin(), names.end(), "TerminateButton"), names.end());
    EXPECT_TRUE(screenshotFollowsSend);
    EXPECT_FALSE(Reporter().UserChoseSend);
    EXPECT_TRUE(Reporter().UserChoseClipboard);
}

// The tabs are General, Call Stack, Modules, Processes, Assembler and CPU, numbered 0 to 5. Start
// tab 1 shows Call Stack. Start tab 4 falls back to General when lfAssemblerAndCpu is off. Start
// tab 5 shows CPU when it is on.
TEST_F(DialogsTest, StartTabAndPagesFollowTheOptions) {
    struct Case {
        std::uint32_t LogFlags;
        int StartTab;
        const char* Shown;
    };
    for (const Case& c :
         {Case{0, 1, "Call Stack"}, Case{0, 4, "General"}, Case{1u << lfAssemblerAndCpu, 5, "CPU"}}) {
        Options->DialogKind = 3;
        // The |= accumulates across iterations. It only keeps the expanded bit set.
        Options->DialogFlags |= 1u << 4; // expanded
        Options->LogFlags = c.LogFlags;
        Options->DialogStartTab = static_cast<std::uint8_t>(c.StartTab);
        std::string current;
        showDialogs({[&](QWidget& dialog) {
            current = child<QTabWidget>(dialog, "Pages")
                          .tabText(child<QTabWidget>(dialog, "Pages").currentIndex())
                          .toStdString();
            click(dialog, "OkButton");
        }});
        EXPECT_EQ(current, c.Shown) << "start tab " << c.StartTab;
    }
}

// The stored place lies far to the right and above the screen, and the height is not a number. The
// dialog is moved only as far as needed: right edge to the area's right edge, top edge to the
// area's top edge. The height keeps its default of 468.
TEST_F(DialogsTest, AFarOffStoredPlaceIsPulledBackAndTheExpandedFormIsSavedOnLeaving) {
    LoadDialogWindowState(); // creates the file with its defaults
    {
        QSettings file(DialogStateFileName(), QSettings::IniFormat);
        file.setValue("Coordinates/Left", 50000);
        file.setValue("Coordinates/Top", -3000);
        file.setValue("Coordinates/Width", 600);
        file.setValue("Coordinates/Height", "not a number");
    }
    Options->DialogKind = 3;
    Options->DialogFlags |= 1u << 4;
    QRect placed, area;
    showDialogs({[&](QWidget& dialog) {
        placed = dialog.frameGeometry();
        area = dialog.screen()->availableGeometry();
        // Resizing before OK checks that the size at closing time, not the size at opening, is
        // what gets saved.
        dialog.resize(640, 500);
        click(dialog, "OkButton");
    }});
    EXPECT_TRUE(area.contains(placed))
        << placed.x() << "," << placed.y() << " " << placed.width() << "x" << placed.height();
    EXPECT_EQ(placed.right(), area.right()) << "pulled back just as far as needed";
    EXPECT_EQ(placed.top(), area.top());
    // The frame adds to both dimensions. Equal differences mean the client area is 600 wide by the
    // default 468 high.
    EXPECT_EQ(placed.width() - 600, placed.height() - 468) << "what is no number keeps the default";
    const TDialogWindowState saved = LoadDialogWindowState();
    EXPECT_EQ(saved.Width, 640);
    EXPECT_EQ(saved.Height, 500);
    EXPECT_EQ(saved.Left, placed.x());
}

// Loading creates the file when it is missing, writing every default, including keys the returned
// state does not expose, such as ColPro7 and WindowsState.
TEST_F(DialogsTest, TheStateFileIsCreatedWithItsDefaultsAndAnUnwritableOneIsNoError) {
    const TDialogWindowState state = LoadDialogWindowState();
    EXPECT_EQ(state.Width, 745);
    EXPECT_EQ(state.ModuleColumns[5], 712);
    QSettings file(DialogStateFileName(), QSettings::IniFormat);
    EXPECT_EQ(file.value("Coordinates/ColPro7").toInt(), 330);
    EXPECT_EQ(file.value("Coordinates/WindowsState").toInt(), 1);
    EXPECT_TRUE(file.contains("User/Email"));
}

// A regular file sits where the state folder should be, so nothing can be created. Loading still
// returns the defaults, the two saves return without throwing, and the blocking file stays
// untouched.
TEST_F(DialogsTest, AStateFileThatCannotBeWrittenLeavesTheDefaultsSilently) {
    // A file where the folder should be.
    const std::filesystem::path folder =
        std::filesystem::path(DialogStateFileName().toStdString()).parent_path();
    { std::ofstream(folder) << "in the way"; }
    const TDialogWindowState state = LoadDialogWindowState();
    EXPECT_EQ(state.Width, 745);
    EXPECT_FALSE(state.Left.has_value());
    SaveDialogEmail("maria@farmacia.pt");
    SaveDialogWindowState(state);
    EXPECT_TRUE(std::filesystem::is_regular_file(folder));
    std::filesystem::remove(folder);
}

// A program whose event filter eats the paint of the reporter's windows: the dialog never
// shows, the failure is recorded and the message box shows instead.
class PaintEater : public QObject {
protected:
    // Returning true swallows the event. Only paint events for the classic dialog are eaten, so
    // the message box that follows paints normally.
    bool eventFilter(QObject* watched, QEvent* event) override {
        return event->type() == QEvent::Paint && watched->objectName() == "DL_MS_DIALOG";
    }
};

// The first answer does nothing; the unpainted dialog has to be detected by the step itself. The
// message box that replaces it shows the exception message as its text.
TEST_F(DialogsTest, ADialogThatCannotShowIsRecordedAndTheMessageBoxShowsInstead) {
    PaintEater eater;
    qApp->installEventFilter(&eater);
    showDialogs({[&](QWidget&) {},
                 [&](QWidget& box) { static_cast<QMessageBox&>(box).button(QMessageBox::Ok)->click(); }});
    // Removed before the assertions and before eater is destroyed, so the application never keeps
    // a filter pointer to a dead object.
    qApp->removeEventFilter(&eater);
    EXPECT_EQ(Shown->Seen, (std::vector<std::string>{"DL_MS_DIALOG", "Something broke"}));
    EXPECT_NE(Failures.find("eeShowError"), std::string::npos) << Failures;
    EXPECT_NE(Failures.find("Cannot show the DialogBox window."), std::string::npos) << Failures;
}

// A text set to empty stays empty instead of falling back to its default. CR LF in the message is
// shown as a single "\n".
TEST_F(DialogsTest, ATextSetToEmptyStaysEmptyAndCrLfBreaksTheLine) {
    Options->Texts[txClassicApology] = "";
    Options->Texts[txOk] = "&Fechar";
    Reporter().LastExceptionMessage = "Primeira linha\r\nSegunda linha";
    std::string apology, message, close;
    showDialogs({[&](QWidget& dialog) {
        apology = child<QLabel>(dialog, "Apology").text().toStdString();
        message = child<QLabel>(dialog, "ExceptionMessage").text().toStdString();
        close = child<QAbstractButton>(dialog, "CloseButton").text().toStdString();
        click(dialog, "CloseButton");
    }});
    EXPECT_EQ(apology, "");
    EXPECT_EQ(message, "Primeira linha\nSegunda linha");
    EXPECT_EQ(close, "&Fechar");
}

// A key as the window system delivers it: to the widget that has the keyboard.
void pressKey(QWidget& dialog, Qt::Key key) {
    // Sends the key to the focus widget, as the window system would, falling back to the dialog
    // itself. Only Return carries text, "\r".
    QWidget* target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "");
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, key == Qt::Key_Return ? "\r" : "");
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// Return triggers the default button. With no mail mode that is Close; with MailMode 3 it is Send.
// The default button also holds the focus at the start.
TEST_F(DialogsTest, ReturnPressesTheDefaultButtonAndTheLinkIsReachedWithTabAndShowsItsFocus) {
    struct Case {
        unsigned MailMode;
        const char* DefaultButton;
        bool SendChosen;
    };
    for (const Case c : {Case{0, "CloseButton", false}, Case{3, "SendButton", true}}) {
        Options->MailMode = c.MailMode;
        std::string focusAtStart;
        showDialogs({[&](QWidget& dialog) {
            focusAtStart = dialog.focusWidget() ? dialog.focusWidget()->objectName().toStdString() : "";
            pressKey(dialog, Qt::Key_Return);
        }});
        EXPECT_EQ(focusAtStart, c.DefaultButton);
        EXPECT_EQ(Shown->Seen, std::vector<std::string>{"DL_MS_DIALOG"}) << "no detailed dialog";
        EXPECT_EQ(Reporter().UserChoseSend, c.SendChosen) << c.DefaultButton;
    }

    Options->MailMode = 0;
    QImage unfocused, focused;
    std::string focusAfterTab;
    showDialogs({[&](QWidget& dialog) {
                     QWidget& link = child(dialog, "DetailsLink");
                     unfocused = link.grab().toImage();
                     // Tabs at most four times until the link has the keyboard. If the link never
                     // takes focus, the loop ends and the focusAfterTab check fails.
                     for (int tab = 0; tab < 4 && !link.hasFocus(); ++tab)
                         pressKey(dialog, Qt::Key_Tab);
                     focusAfterTab = dialog.focusWidget()->objectName().toStdString();
                     // Grabbing the link before and after it gets focus shows whether it draws a
                     // focus indication. Return on the focused link then opens the detailed
                     // dialog.
                     focused = link.grab().toImage();
                     pressKey(dialog, Qt::Key_Return);
                 },
                 [&](QWidget& detailed) { click(detailed, "OkButton"); }});
    EXPECT_EQ(focusAfterTab, "DetailsLink");
    EXPECT_NE(unfocused, focused) << "the link shows that it has the keyboard";
    EXPECT_EQ(Shown->Seen, (std::vector<std::string>{"DL_MS_DIALOG", "DL_DIALOG"}));
}

// Both stored widths, 1900 and 99999, with equal heights, must be held inside the screen's
// available area. What is saved back afterwards must not exceed that area either.
TEST_F(DialogsTest, AStoredSizeLargerThanTheScreenIsHeldToItAndNotSavedBackOversized) {
    for (const int width : {1900, 99999}) {
        LoadDialogWindowState();
        {
            QSettings file(DialogStateFileName(), QSettings::IniFormat);
            file.setValue("Coordinates/Width", width);
            file.setValue("Coordinates/Height", width);
            file.setValue("Coordinates/Left", 10);
            file.setValue("Coordinates/Top", 10);
        }
        Options->DialogKind = 3;
        Options->DialogFlags |= 1u << 4;
        QRect placed, area;
        showDialogs({[&](QWidget& dialog) {
            placed = dialog.frameGeometry();
            area = dialog.screen()->availableGeometry();
            click(dialog, "OkButton");
        }});
        EXPECT_TRUE(area.contains(placed)) << width << ": " << placed.x() << "," << placed.y() << " "
                                           << placed.width() << "x" << placed.height();
        const TDialogWindowState saved = LoadDialogWindowState();
        EXPECT_LE(saved.Width, area.width()) << width;
        EXPECT_LE(saved.Height, area.height()) << width;
    }
}

TEST_F(DialogsTest, AHugeMessageKeepsEveryDialogOnTheScreenAndOneLongWordWraps) {
    // "palavra " is eight characters, appended until the text reaches 100000. That takes 12500
    // repetitions, exactly 100000 characters, broken into words. oneWord has the same length with
    // no break anywhere.
    const std::string words = [] {
        std::string text;
        while (text.size() < 100000)
            text += "palavra ";
        return text;
    }();
    const std::string oneWord(100000, 'x');
    for (const std::string& message : {words, oneWord}) {
        Reporter().LastExceptionMessage = message;
        // Kind 1 is the message box and kind 2 the classic dialog, both tried with each message.
        for (const unsigned kind : {1u, 2u}) {
            Options->DialogKind = kind;
            QRect shown, area;
            int needed = 0, room = 0;
            std::string details;
            showDialogs({[&](QWidget& dialog) {
                shown = dialog.frameGeometry();
                area = dialog.screen()->availableGeometry();
                if (kind == 2) {
                    // The widest line the message needs against the room its view gives it.
                    QWidget& text = child(dialog, "ExceptionMessage");
                    // The message can be a label or a scrolling text view. In either case the
                    // widest line it needs is compared with the width it has, so nothing is cut at
                    // the right edge.
                    if (auto* label = qobject_cast<QLabel*>(&text))
                        needed = label->minimumSizeHint().width(), room = label->width();
                    else if (auto* view = qobject_cast<QPlainTextEdit*>(&text))
                        needed = int(view->document()->size().width()), room = view->viewport()->width();
                    click(dialog, "CloseButton");
                } else {
                    auto& box = static_cast<QMessageBox&>(dialog);
                    details = box.detailedText().toStdString();
                    box.button(QMessageBox::Ok)->click();
                }
            }});
            const std::string what =
                (message == words ? "words, kind " : "one word, kind ") + std::to_string(kind);
            EXPECT_TRUE(area.contains(shown))
                << what << ": " << shown.x() << "," << shown.y() << " " << shown.width() << "x"
                << shown.height() << " in " << area.width() << "x" << area.height() << " " << Failures;
            EXPECT_LE(needed, room) << what << ": nothing cut at the right edge";
            // The message box may shorten its main text, but its detailed text must hold the whole
            // message.
            if (kind == 1) {
                EXPECT_EQ(details, message) << what << ": the whole of it behind Details";
            }
        }
    }
}

// DEL and 0x01 each become a space, both in the dialog and in the text BuildBugReport produces.
TEST_F(DialogsTest, ADeleteCharacterIsShownAndLoggedAsASpaceLikeTheOtherControlCharacters) {
    Reporter().LastExceptionMessage = "Tabela\x7f"
                                      "apagada\x01!";
    std::string message;
    showDialogs({[&](QWidget& dialog) {
        message = child<QLabel>(dialog, "ExceptionMessage").text().toStdString();
        click(dialog, "CloseButton");
    }});
    EXPECT_EQ(message, "Tabela apagada !");

    TDadeviReportInput input;
    input.Exception.ClassName = "EDialogTest";
    input.Exception.Message = "Tabela\x7f"
                              "apagada\x01!";
    const std::string logged = BuildBugReport(input).Text;
    EXPECT_EQ(logged.find('\x7f'), std::string::npos);
    EXPECT_NE(logged.find("Tabela apagada !"), std::string::npos);
}

// A file named like the log's folder makes the log unwritable. The report then goes to DadeviLog
// under XDG_STATE_HOME. One box names both paths, and eeLogError is still written to standard
// error.
TEST_F(DialogsTest, AReportTheLogFolderCannotTakeIsKeptInTheStateFolderAndTheUserIsTold) {
    const std::filesystem::path home = std::getenv("HOME");
    const std::filesystem::path inTheWay = home / "not-a-folder";
    { std::ofstream(inTheWay) << "a file where the log's folder should be"; }
    const std::filesystem::path state = home / "state";
    setenv("XDG_STATE_HOME", state.c_str(), 1);
    Context.LogFileName = (inTheWay / "tabelas_DadeviLog.log").string();
    Options->LogEnabled = true;
    // No answers are given, so the single box is dismissed with Ok and its text ends up in Seen.
    Shown = std::make_unique<Answers>(std::vector<TAnswer>{});
    testing::internal::CaptureStderr();
    SaveReportStep(Context);
    Failures = testing::internal::GetCapturedStderr();
    unsetenv("XDG_STATE_HOME");
    std::filesystem::remove(inTheWay);

    const std::filesystem::path kept = state / "DadeviLog" / "tabelas_DadeviLog.log";
    ASSERT_EQ(Shown->Seen.size(), 1u) << Failures;
    EXPECT_NE(Shown->Seen[0].find(Context.LogFileName), std::string::npos) << Shown->Seen[0];
    EXPECT_NE(Shown->Seen[0].find(kept.string()), std::string::npos) << Shown->Seen[0];
    std::ifstream file(kept, std::ios::binary);
    const std::string logged((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("SalvaTabela"), std::string::npos) << "the report itself is kept";
    EXPECT_NE(Failures.find("eeLogError"), std::string::npos) << "still recorded";
}

// The window is the one named DL_SERVER. SetStatus with message 1 of 2 prefixes "Message 1/2: ",
// and a position of 140 shows as 100. Closing the window through its close box counts as
// cancelling, and Close() leaves DialogShowing false.
TEST_F(DialogsTest, TheProgressWindowShowsItsStatusAndPositionAndTheCloseBoxCancels) {
    TGuiThreadCalls gui(nullptr);
    TProgressWindow window(gui, *Options, TProgressPlacement::Foreground);
    ASSERT_TRUE(window.Shown());
    window.SetStatus(txConnecting, 1, 2);
    window.SetPosition(140);
    EXPECT_TRUE(window.WaitUntilPainted());
    QWidget* shown = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "DL_SERVER" && top->isVisible()) shown = top;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->windowTitle(), "Send.");
    EXPECT_EQ(child<QLabel>(*shown, "Status").text(), "Message 1/2: Connecting with server...");
    EXPECT_EQ(child<QProgressBar>(*shown, "Progress").value(), 100);
    EXPECT_FALSE(window.Cancelled());
    shown->close();
    EXPECT_TRUE(window.Cancelled());
    window.Close();
    EXPECT_FALSE(Reporter().DialogShowing.load());
}

} // namespace
