/*
 * Checks mapWindowsPath, which turns a Windows path into one under the test's drive C folder, or
 * under root() for other drive letters. Existing components match without regard to case, and the
 * spelling found on disk is kept. A path with no drive letter is taken as drive C, and an exact
 * spelling on disk wins over a case-blind match.
 */
#include "base/windows_path.h"
#include "tests/app/test_folders.h"

TEST_F(SuiteFiles, WindowsPathComponentsMatchWithoutRegardToCase) {
    QDir(driveC()).mkpath("Suite/Dados");
    writeFile(driveC() + "/Suite/Em_Uso.txt", "x");
    struct Case {
        const char* windows;
        QString local;
    };
    const Case cases[] = {
        {"c:\\suite\\SaltaTab.db", driveC() + "/Suite/SaltaTab.db"},
        {"C:\\SUITE\\EM_USO.TXT", driveC() + "/Suite/Em_Uso.txt"},
        {"C:\\SUITE\\dados\\", driveC() + "/Suite/Dados/"},
        {"c:/suite/dados/x.db", driveC() + "/Suite/Dados/x.db"},
        {"\\suite", driveC() + "/Suite"},
        {"D:\\backup\\a.txt", root() + "/d/backup/a.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mapWindowsPath(c.windows), c.local) << c.windows;
}

TEST_F(SuiteFiles, ExactSpellingWinsOverOtherCase) {
    QDir(driveC()).mkpath("quelvora");
    QDir(driveC()).mkpath("QUELVORA");
    EXPECT_EQ(mapWindowsPath("C:\\QUELVORA\\a"), driveC() + "/QUELVORA/a");
    EXPECT_EQ(mapWindowsPath("c:\\quelvora\\a"), driveC() + "/quelvora/a");
}

TEST(DriveC, DefaultsToAFolderInHome) {
    // With the variable unset, the drive C root falls back to .quelvora/c in the home folder.
    qunsetenv("QUELVORA_DRIVE_C");
    EXPECT_EQ(driveCRoot(), QDir::homePath() + "/.quelvora/c");
}
