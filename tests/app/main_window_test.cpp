/*
 * Drives the tables menu window through start-up the way the program does, then checks its layout,
 * the captions and colours it takes from the configuration, and what its activation does with the
 * marker and stamp files on the mapped drive C. Before each test the MainWindow fixture resets the
 * global configuration. The window is only built in start, which records activations and waits for
 * the activation steps. So any test that changes the configuration or writes skipLogin's marker
 * must do it before calling start. menuEnabled and menuDisabled look at every button menuButtons
 * lists, so a menu that is only partly enabled satisfies neither.
 */
#include "app/main_window.h"
#include "app/menu_buttons.h"
#include "base/configuration.h"
#include "base/message_box.h"
#include "message_boxes.h"
#include "test_folders.h"
#include "window_start.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

class MainWindow : public SuiteFiles {
protected:
    void SetUp() override {
        SuiteFiles::SetUp();
        // The configuration is a single process-wide value, so resetting it keeps a mode or colour
        // set by an earlier test out of this one.
        configuracao() = Configuracao();
    }
    void TearDown() override {
        // The window is destroyed before the base class's teardown runs.
        window.reset();
        SuiteFiles::TearDown();
    }

    // Creates, shows and activates the window as the program's start does.
    void start() {
        window = std::make_unique<TFormTabelas>();
        // This spy lives on after start returns, unlike the one inside startWindow, so a test can
        // count activations beyond the first.
        activations = std::make_unique<QSignalSpy>(window.get(), &TFormTabelas::activated);
        // A fatal assertion inside a void helper only returns from start, so a test that goes on
        // after a failed start has no active window.
        ASSERT_TRUE(startWindow(*window));
    }

    // An empty SaltaTab.db in the program folder on drive C is the marker that makes the window
    // skip the login and leave the menu enabled.
    void skipLogin() { writeFile(driveC() + "/quelvora/SaltaTab.db", ""); }
    // True only when every listed button is enabled, and false at the first disabled one. An empty
    // menuButtons list makes both this and menuDisabled true.
    bool menuEnabled() const {
        for (const MenuButton& b : menuButtons())
            if (!window->menuButton(b.name)->isEnabled()) return false;
        return true;
    }
    bool menuDisabled() const {
        for (const MenuButton& b : menuButtons())
            if (window->menuButton(b.name)->isEnabled()) return false;
        return true;
    }

    std::unique_ptr<TFormTabelas> window;
    std::unique_ptr<QSignalSpy> activations;
};

} // namespace

// Each button is looked up by object name and checked for geometry, caption with its & mnemonic,
// text colour, font and a 16 by 16 icon. Of all sixteen, only BotSair is bold.
TEST_F(MainWindow, LaysOutTheTableMenu) {
    skipLogin();
    start();
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("QUELVORA  -  Tabelas  Técnicas"));
    EXPECT_EQ(window->size(), QSize(800, 600));
    EXPECT_EQ(window->PainelTabelas->geometry(), window->rect());

    struct Expected {
        const char* name;
        QRect bounds;
        const char* caption;
        QColor color;
    };
    const QColor green(0, 128, 0), navy(0, 0, 128), maroon(128, 0, 0), red(255, 0, 0);
    // Two columns of eight at x 8 and x 396, each row 39 pixels below the one before (45, 84, …
    // 318). The table's order is also the expected tab order.
    const Expected expected[] = {
        {"BotCorCap", {8, 45, 377, 37}, "Cores das Cá&psula", green},
        {"BotFaixaCap", {8, 84, 377, 37}, "Fai&xa de Cápsulas", green},
        {"bitbtn14", {8, 123, 377, 37}, "Embalagens para Cápsulas", green},
        {"BotExcipien", {8, 162, 377, 37}, "Prioridades dos Excipientes", navy},
        {"BotExcipcorr", {8, 201, 377, 37}, "Excipiente Padrão", navy},
        {"BotFormaFarma", {8, 240, 377, 37}, "&Formas Farmacêuticas", maroon},
        {"BotTabPoso", {8, 279, 377, 37}, "&Tabela de Posologias", navy},
        {"BotSitEsp", {8, 318, 377, 37}, "Situações Especiais - Substâncias", navy},
        {"BotUIXGR", {396, 45, 377, 37}, "Conversão para mg", navy},
        {"BotCapsulas", {396, 84, 377, 37}, "Tabela de Cá&psulas", green},
        {"BotUnidades", {396, 123, 377, 37}, "Tab&ela de Unidades", maroon},
        {"BotConvUnid", {396, 162, 377, 37}, "C&onversão de Unidades", maroon},
        {"BotGrupo", {396, 201, 377, 37}, "&Grupos de Componentes", maroon},
        {"BotListas", {396, 240, 377, 37}, "Li&stas de Controlados", maroon},
        {"BotUso", {396, 279, 377, 37}, "Tabela de &Usos", maroon},
        {"BotSair", {396, 318, 377, 37}, "Sair", red},
    };
    QPushButton* previous = nullptr;
    for (const Expected& e : expected) {
        QPushButton* button = window->findChild<QPushButton*>(e.name);
        ASSERT_NE(button, nullptr) << e.name;
        EXPECT_EQ(button->geometry(), e.bounds) << e.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(e.caption)) << e.name;
        EXPECT_EQ(button->palette().color(QPalette::ButtonText), e.color) << e.name;
        EXPECT_EQ(button->font().family(), "Arial") << e.name;
        EXPECT_EQ(button->font().pixelSize(), 16) << e.name;
        EXPECT_EQ(button->font().bold(), QString(e.name) == "BotSair") << e.name;
        EXPECT_EQ(button->icon().actualSize(QSize(16, 16)), QSize(16, 16)) << e.name;
        if (previous) {
            // Walks the focus chain from the previous button and skips any widget that is not a
            // push button, so other focusable widgets in between do not break the check.
            QWidget* next = previous->nextInFocusChain();
            while (next && !qobject_cast<QPushButton*>(next))
                next = next->nextInFocusChain();
            EXPECT_EQ(next, button) << "tab order before " << e.name;
        }
        previous = button;
    }
}

TEST_F(MainWindow, SkipMarkerStampsTheLastActivityAndLeavesTheMenuUsable) {
    skipLogin();
    // written is compared against a window from two seconds before start to one second after it.
    // Cutting the stamp to whole seconds can only move it earlier, and the extra second on the
    // lower side absorbs that.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    start();
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    EXPECT_TRUE(menuEnabled());
    EXPECT_EQ(window->windowTitle(), QString::fromUtf8("QUELVORA  -  Tabelas  Técnicas"));

    const QByteArray stamp = readFile(driveC() + "/quelvora/ULTATIV.LLF");
    const QRegularExpression layout("^(\\d\\d/\\d\\d/\\d\\d)\r\n(\\d\\d:\\d\\d:\\d\\d)\r\n$");
    const auto match = layout.match(QString::fromLatin1(stamp));
    ASSERT_TRUE(match.hasMatch()) << stamp.constData();
    QDateTime written =
        QDateTime::fromString(match.captured(1) + ' ' + match.captured(2), "dd/MM/yy HH:mm:ss");
    written = written.addYears(100); // two-digit years read as 19yy
    EXPECT_GE(written, before.addSecs(-1));
    EXPECT_LE(written, after);
}

// Without the marker the window asks for a login, so the menu stays disabled and no stamp is
// written.
TEST_F(MainWindow, WithoutSkipMarkerTheMenuIsDisabledAndActivationRunsOnce) {
    start();
    EXPECT_TRUE(menuDisabled());
    EXPECT_FALSE(QFile::exists(driveC() + "/quelvora/ULTATIV.LLF"));

    // The answerer dismisses the box that mostraMensagem opens, and the window then regains focus.
    // An expected count of 1 means regaining focus does not emit activated again.
    MessageBoxAnswerer boxes;
    mostraMensagem("Senha incorreta. Tente novamente.");
    window->activateWindow();
    // Gives the event loop 50 ms to deliver any second activation before counting.
    QTest::qWait(50);
    EXPECT_EQ(activations->count(), 1);
    EXPECT_TRUE(menuDisabled());
}

// The caption follows ModoConversao without regard to case: any spelling of ui/g gives g, while
// UI/MG and an empty mode give mg.
TEST_F(MainWindow, ConversionModeNamesTheConversionButton) {
    struct Case {
        const char* mode;
        const char* caption;
    };
    const Case cases[] = {{"ui/g", "Conversão para g"},
                          {"Ui/G", "Conversão para g"},
                          {"UI/MG", "Conversão para mg"},
                          {"", "Conversão para mg"}};
    skipLogin();
    for (const Case& c : cases) {
        configuracao().ModoConversao = c.mode;
        start();
        EXPECT_EQ(window->BotUIXGR->text(), QString::fromUtf8(c.caption)) << c.mode;
        // The window is destroyed before the next case, so the next start builds it against the
        // next mode.
        window.reset();
    }
}

// A default configuration gives black. Both the window and its panel take the configured colour.
TEST_F(MainWindow, ColourComesFromTheConfiguration) {
    skipLogin();
    start();
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(window->PainelTabelas->palette().color(QPalette::Window), QColor(Qt::black));
    window.reset();

    configuracao().CorFundo = 0x00804020; // blue 0x80, green 0x40, red 0x20
    start();
    // Red is taken from the low byte and blue from the third, the reverse of QColor's argument
    // order.
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0x20, 0x40, 0x80));
    EXPECT_EQ(window->PainelTabelas->palette().color(QPalette::Window), QColor(0x20, 0x40, 0x80));
}

// The first close removes Em_Uso.txt. The second close, with the marker already gone, must still
// succeed and hide the window.
TEST_F(MainWindow, ClosingDeletesTheInUseMarkerAndToleratesItsAbsence) {
    skipLogin();
    const QString marker = driveC() + "/quelvora/Em_Uso.txt";
    writeFile(marker, "in use");
    start();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(QFile::exists(marker));

    start();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// Escape acts only while the menu is enabled, and Sair closes the window, so visibility shows
// whether the key did anything.
TEST_F(MainWindow, EscapePressesSairOnlyWhileTheMenuIsEnabled) {
    skipLogin();
    start();
    window->DesabilitaMenu();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(window->isVisible());

    window->HabilitaMenu();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, StampThatCannotBeWrittenIsReportedAndStopsTheActivation) {
    skipLogin();
    // start still returns, because startWindow waits for the activated signal rather than for the
    // window to stay active. Exactly one box names the file.
    QDir(driveC() + "/quelvora").mkdir("ULTATIV.LLF"); // a folder in the way of the file
    MessageBoxAnswerer boxes;
    start();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].contains("ULTATIV.LLF")) << boxes.texts[0].toStdString();
    EXPECT_TRUE(menuEnabled()) << "the menu stays as it was";
}

// Three stages in turn. FormCreate without a marker disables the menu before any activation. A
// marker written before activation lets the menu become usable with any login panel hidden. A
// marker present before FormCreate leaves the menu enabled from the start.
TEST_F(MainWindow, MenuIsDisabledFromCreationWheneverALoginWillBeAsked) {
    // Before any activation, as under a window manager that withholds it.
    window = std::make_unique<TFormTabelas>();
    window->FormCreate();
    EXPECT_TRUE(menuDisabled());

    // A marker that appears before the activation: no login, and the menu is usable.
    skipLogin();
    // The spy must exist before show, since activation can follow as soon as the window is shown.
    activations = std::make_unique<QSignalSpy>(window.get(), &TFormTabelas::activated);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return activations->count() == 1; }));
    EXPECT_TRUE(menuEnabled());
    // PainelLogin may never have been created, so a null panel counts as hidden.
    EXPECT_TRUE(window->PainelLogin == nullptr || !window->PainelLogin->isVisible());

    // With the marker there from the start, the menu is never disabled.
    window = std::make_unique<TFormTabelas>();
    window->FormCreate();
    EXPECT_TRUE(menuEnabled());
}
