#pragma once

#include <QColor>
#include <QIcon>

// The 16x16 pictures of the table menu: a small table for the editors, a door for leaving.
QIcon tableGlyph(const QColor& color);
QIcon exitGlyph();
