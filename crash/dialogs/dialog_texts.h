#pragma once

// Texts and fonts of the reporter's dialogs.
//   crash/dialogs/dialog_texts.h: DialogText, WithBreaksInLongWords, WithBreaksInWideWords,
//   DialogFont, FixedPitchFont.

#include "crash/report/text_table.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

// A text of the table as a widget shows it: CR LF and lone CR become line breaks.
QString DialogText(const TDadeviTextTable& texts, TDadeviTextIndex index);
QString DialogText(const std::string& text);

// The text with an invisible place to break the line after every longestRun characters
// without a space, so that a word wider than its window wraps instead of being cut.
QString WithBreaksInLongWords(const QString& text, int longestRun);
// The same where a run without a space grows wider than widest pixels in the given font.
QString WithBreaksInWideWords(const QString& text, const QFontMetrics& metrics, int widest);

// "Tahoma" at 8 points, or "MS Sans Serif" where the system's character set is not the
// Western one; bold and underlined variants for titles and links.
QFont DialogFont(bool bold = false, bool underlined = false);

// "Lucida Console" at 8 points, or "Courier New" at 10 points where the system's character
// set is not the Western one; a fixed-pitch face whichever the system finds.
QFont FixedPitchFont();
