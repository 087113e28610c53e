#pragma once

// Whether what a window painted is what the display shows: a paint that stayed in the
// window's buffer never reached the user.
//   crash/dialogs/shown_on_screen.h: TScreenCheck, CheckShownOnScreen, TShownOnScreenWatch.

#include <QObject>
#include <QTimer>
#include <QWidget>
#include <functional>

enum class TScreenCheck {
    Shown,    // the display shows the window's own picture
    NotShown, // the display shows something else there (black, what lies beneath)
    Unknown,  // the display cannot be read back (the platform does not tell)
};

// Reads the window's area back from the display and compares it with the window painted
// anew. Sends the window and its children paint events of their own (into a picture).
TScreenCheck CheckShownOnScreen(QWidget& window);

// Watches a window from its first paint on until the display shows it: while it does not,
// the window is painted again every 100 ms. The action runs once the display shows it (or
// cannot be read back).
class TShownOnScreenWatch : public QObject {
public:
    explicit TShownOnScreenWatch(QWidget& window, std::function<void()> shown = {});

    bool Shown() const { return Shown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check(bool paintAgain);

    QWidget& Window_;
    std::function<void()> ShownAction_;
    bool Shown_ = false;
    // Inside the check, whose own paints are no news; a check is on its way.
    bool Checking_ = false;
    bool CheckQueued_ = false;
    QTimer Recheck_;
};
