/*
 * Keeps the dialogs' e-mail address, window geometry and column widths in an INI file through
 * QSettings. The load creates the file with defaults the first time; otherwise it lays each
 * readable value over the defaults of TDialogWindowState. One save writes only the Coordinates
 * group and the other only the User e-mail key, so neither overwrites the other's values. Column
 * widths are numbered keys under a prefix per table.
 */
#include "crash/dialogs/dialog_state_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <algorithm>

namespace {

const QString kUser = QStringLiteral("User");
const QString kCoordinates = QStringLiteral("Coordinates");

// Writes prefix0, prefix1 and so on, for example Col0 to Col5 for the six stack columns;
// readColumns reads the same keys back.
template <std::size_t N>
void writeColumns(QSettings& file, const QString& prefix, const std::array<int, N>& widths) {
    for (std::size_t i = 0; i < N; ++i)
        file.setValue(prefix + QString::number(i), widths[i]);
}

// A number stored by hand may be anything: what is no number keeps the default.
int readNumber(QSettings& file, const QString& key, int fallback) {
    bool ok = false;
    // Read as text and trimmed so that " 745 " still counts; "745px", an empty value or a missing
    // key fails toInt and keeps the fallback.
    const int value = file.value(key).toString().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

void writeState(QSettings& file, const TDialogWindowState& state) {
    file.beginGroup(kCoordinates);
    file.setValue(QStringLiteral("Width"), state.Width);
    file.setValue(QStringLiteral("Height"), state.Height);
    // Left and Top are written only when set, since no position means a centred window.
    if (state.Left) file.setValue(QStringLiteral("Left"), *state.Left);
    if (state.Top) file.setValue(QStringLiteral("Top"), *state.Top);
    file.setValue(QStringLiteral("WindowsState"), state.WindowsState);
    writeColumns(file, QStringLiteral("Col"), state.StackColumns);
    writeColumns(file, QStringLiteral("ColMod"), state.ModuleColumns);
    writeColumns(file, QStringLiteral("ColPro"), state.ProcessColumns);
    file.endGroup();
}

template <std::size_t N>
void readColumns(QSettings& file, const QString& prefix, std::array<int, N>& widths) {
    // Each width keeps its default from the array unless its key holds a number.
    for (std::size_t i = 0; i < N; ++i)
        widths[i] = readNumber(file, prefix + QString::number(i), widths[i]);
}

} // namespace

QString DialogStateFileName() {
    return QDir::homePath() + QStringLiteral("/DadeviLog/DadeviLog.ini");
}

TDialogWindowState LoadDialogWindowState() {
    TDialogWindowState state;
    const QString name = DialogStateFileName();
    // First run: the folder and the file are made and every default is written, the e-mail address
    // empty, so each key can be found and edited by hand.
    if (!QFileInfo::exists(name)) {
        QDir().mkpath(QFileInfo(name).path());
        QSettings file(name, QSettings::IniFormat);
        file.setValue(kUser + QStringLiteral("/Email"), QString());
        writeState(file, state);
        return state;
    }
    QSettings file(name, QSettings::IniFormat);
    state.Email = file.value(kUser + QStringLiteral("/Email")).toString();
    file.beginGroup(kCoordinates);
    state.Width = readNumber(file, QStringLiteral("Width"), state.Width);
    state.Height = readNumber(file, QStringLiteral("Height"), state.Height);
    bool ok = false;
    // Left and Top have no default: each is set only when its key parses as a number, otherwise it
    // stays empty and the window is centred; unlike readNumber these are not trimmed.
    if (const int left = file.value(QStringLiteral("Left")).toString().toInt(&ok); ok) state.Left = left;
    if (const int top = file.value(QStringLiteral("Top")).toString().toInt(&ok); ok) state.Top = top;
    state.WindowsState = readNumber(file, QStringLiteral("WindowsState"), state.WindowsState);
    readColumns(file, QStringLiteral("Col"), state.StackColumns);
    readColumns(file, QStringLiteral("ColMod"), state.ModuleColumns);
    readColumns(file, QStringLiteral("ColPro"), state.ProcessColumns);
    file.endGroup();
    return state;
}

void SaveDialogWindowState(const TDialogWindowState& state) {
    // The folder is made first, as in the load, since the file may never have existed.
    QDir().mkpath(QFileInfo(DialogStateFileName()).path());
    QSettings file(DialogStateFileName(), QSettings::IniFormat);
    writeState(file, state);
}

void SaveDialogEmail(const QString& email) {
    QDir().mkpath(QFileInfo(DialogStateFileName()).path());
    QSettings file(DialogStateFileName(), QSettings::IniFormat);
    file.setValue(kUser + QStringLiteral("/Email"), email);
}

QRect PlaceInsideWorkArea(QRect window, const QRect& workArea) {
    // An empty work area leaves the window where it is.
    if (workArea.isEmpty()) return window;
    // Example: area 0 to 1919 wide, window 800 wide at left 1500: min(1500, 1920 - 800 = 1120) is
    // 1120, max(0, 1120) is 1120. A window wider than the area gives a value below the area's
    // left, and the outer max pins it there.
    const int left =
        std::max(workArea.left(), std::min(window.left(), workArea.right() + 1 - window.width()));
    const int top = std::max(workArea.top(), std::min(window.top(), workArea.bottom() + 1 - window.height()));
    window.moveTopLeft(QPoint(left, top));
    return window;
}
