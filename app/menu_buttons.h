#pragma once

#include <QColor>
#include <QString>
#include <array>

// One button of the table menu, in tab order (down the left column, then the right one).
struct MenuButton {
    const char* name;
    int left;
    int top;
    const char* caption;
    QColor color;
    bool bold;
};

inline constexpr int menuButtonWidth = 377;
inline constexpr int menuButtonHeight = 37;

const std::array<MenuButton, 16>& menuButtons();
