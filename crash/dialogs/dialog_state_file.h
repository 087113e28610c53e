#pragma once

// What the dialogs remember between runs: "DadeviLog.ini" in $HOME/DadeviLog/.
//   crash/dialogs/dialog_state_file.h: TDialogWindowState, DialogStateFileName,
//   LoadDialogWindowState, SaveDialogWindowState, SaveDialogEmail, PlaceInsideWorkArea.
// A missing or unwritable file leaves every value at its default, silently: the dialogs work
// the same without it.

#include <QRect>
#include <QString>
#include <array>
#include <optional>

struct TDialogWindowState {
    QString Email; // the last valid address typed into the classic dialog
    // The expanded detailed dialog; no position means centred.
    int Width = 745;
    int Height = 468;
    std::optional<int> Left;
    std::optional<int> Top;
    int WindowsState = 1; // 1: the size and position above are used and saved
    std::array<int, 6> StackColumns{89, 92, 126, 126, 200, 61};
    std::array<int, 7> ModuleColumns{80, 96, 175, 50, 54, 712, 80};
    std::array<int, 8> ProcessColumns{48, 134, 232, 56, 57, 47, 52, 330};
};

QString DialogStateFileName();

// Reads the file, creating it with the defaults when it is missing.
TDialogWindowState LoadDialogWindowState();

// Writes the coordinates and the column widths; the e-mail address is left as it is.
void SaveDialogWindowState(const TDialogWindowState& state);

void SaveDialogEmail(const QString& email);

// A window at that place pulled back inside the work area so that it is fully visible
// (its top left corner first when it is larger than the area).
QRect PlaceInsideWorkArea(QRect window, const QRect& workArea);
