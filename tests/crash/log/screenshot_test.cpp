// The items and the picture that the program's windows give a report, with real widgets.
#include "crash/log/screenshot.h"
#include "crash/report/window_items.h"
#include "temporary_folder.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// QApplication keeps references to argc and argv for as long as it lives, so they are globals that
// outlive every test rather than locals of the suite setup.
int argc = 1;
char name[] = "screenshot_test";
char* argv[] = {name, nullptr};

class WindowTest : public ::testing::Test {
protected:
    // Creates the application once per process and never deletes it, because Qt allows only one; a
    // suite run after another reuses the existing instance.
    static void SetUpTestSuite() {
        if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    }
    void SetUp() override {
        Window = std::make_unique<QWidget>();
        Window->setObjectName("FormTabelas");
        // The tab in the title is there on purpose: the first test expects the collected form text
        // with a space in its place.
        Window->setWindowTitle("Tabelas\ttécnicas");
        auto* layout = new QVBoxLayout(Window.get());
        Name = new QLineEdit("maria", Window.get());
        Password = new QLineEdit("segredo", Window.get());
        // In password mode the collected control text is expected as one star per character: seven
        // characters give "*******".
        Password->setEchoMode(QLineEdit::Password);
        layout->addWidget(Name);
        layout->addWidget(Password);
        // The screenshot test relies on this size: the picture must be at least 320 by 200.
        Window->setGeometry(40, 50, 320, 200);
        Window->show();
        Window->activateWindow();
        // Lets show and activation take effect before a test moves the focus or reads the window.
        QApplication::processEvents();
    }
    // Deleting the window also deletes both line edits it parents, so Name and Password are only
    // valid between SetUp and TearDown.
    void TearDown() override { Window.reset(); }

    std::unique_ptr<QWidget> Window;
    QLineEdit* Name = nullptr;
    QLineEdit* Password = nullptr;
};

TEST_F(WindowTest, APasswordFieldWithTheFocusShowsStars) {
    Password->setFocus();
    QApplication::processEvents();
    TDadeviGeneralValues values;
    CollectWindowItems(values);
    EXPECT_EQ(values[giFormClass], "QWidget");
    EXPECT_EQ(values[giFormText], "Tabelas técnicas");
    EXPECT_EQ(values[giControlClass], "QLineEdit");
    EXPECT_EQ(values[giControlText], "*******");
    EXPECT_NE(values[giDisplayMode].find(" bit"), std::string::npos);
    EXPECT_FALSE(values[giDisplayDpi].empty());

    // The same values object is filled a second time, so the control text must be overwritten by
    // the newly focused plain field.
    Name->setFocus();
    QApplication::processEvents();
    CollectWindowItems(values);
    EXPECT_EQ(values[giControlText], "maria");
}

TEST_F(WindowTest, TheScreenshotFramesTheFocusedControlInRed) {
    Password->setFocus();
    QApplication::processEvents();
    const QImage picture = TakeScreenshot(false);
    ASSERT_FALSE(picture.isNull());
    EXPECT_GE(picture.width(), 320);
    EXPECT_GE(picture.height(), 200);
    // The picture includes the window frame, so the field's position inside the window is shifted
    // by the frame's left and top widths; with a 30-pixel title bar, a field at (10, 10) in the
    // window sits at (10, 40) in the picture.
    const QPoint corner = Password->mapTo(Window.get(), QPoint(0, 0)) +
                          (Window->geometry().topLeft() - Window->frameGeometry().topLeft());
    // One pixel in from the field's left edge, at half its height, lies on the red frame drawn
    // around the focused control.
    EXPECT_EQ(picture.pixelColor(corner + QPoint(1, Password->height() / 2)), QColor(Qt::red));
    EXPECT_EQ(TakeScreenshot(true).size(), picture.size());
}

TEST_F(WindowTest, SavesThePictureAsPng) {
    const TTemporaryFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    const std::string file = folder.Path() + "/Screenshot.png";
    ASSERT_TRUE(SaveScreenshotPng(TakeScreenshot(false), file));
    QFile png(QString::fromStdString(file));
    ASSERT_TRUE(png.open(QIODevice::ReadOnly));
    EXPECT_EQ(png.read(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(QImage(QString::fromStdString(file)).isNull());
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    // Checked regardless of the umask, since the mode must be exactly owner read and write.
    EXPECT_EQ(info.st_mode & 07777, 0600u) << "the screen may show what others must not read";
    EXPECT_FALSE(SaveScreenshotPng(QImage(), file + ".none"));
}

} // namespace
