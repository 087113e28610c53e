/*
 * Turns report text into what the dialogs show and picks their fonts. DialogText normalises line
 * breaks and blanks control characters. The two WithBreaks functions insert zero width spaces so
 * that wrapping labels can split long runs. Both fonts choose their face from the script of the
 * system locale.
 */
#include "crash/dialogs/dialog_texts.h"

#include <QLocale>

namespace {

// The Western character set: the languages of Western Europe and the Americas.
bool westernCharacterSet() {
    // Latin or an unspecified script counts as Western; every other script takes the other faces.
    switch (QLocale::system().script()) {
    case QLocale::LatinScript:
    case QLocale::AnyScript:
        return true;
    default:
        return false;
    }
}

} // namespace

QString DialogText(const std::string& text) {
    QString shown = QString::fromStdString(text);
    // CR LF goes first so that the pair becomes one break, not two.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Control characters, DEL included, show as spaces, as the report writes them.
    for (QChar& c : shown)
        if ((c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t')) || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    return shown;
}

QString DialogText(const TDadeviTextTable& texts, TDadeviTextIndex index) {
    return DialogText(std::string(DadeviText(texts, index)));
}

QString WithBreaksInLongWords(const QString& text, int longestRun) {
    QString broken;
    // Room for one break per longestRun characters; longestRun must be above zero for this
    // division.
    broken.reserve(text.size() + text.size() / longestRun);
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        // Example, longestRun 3: "abcdefg" becomes abc, break, def, break, g; run restarts at 1
        // because the current character opens the new run.
        if (run > longestRun) {
            broken += QChar(0x200b); // zero width space: a place to break the line
            run = 1;
        }
        broken += c;
    }
    return broken;
}

QString WithBreaksInWideWords(const QString& text, const QFontMetrics& metrics, int widest) {
    QString broken;
    int run = 0;
    for (const QChar c : text) {
        const int width = metrics.horizontalAdvance(c);
        run = c.isSpace() ? 0 : run + width;
        if (run > widest) {
            broken += QChar(0x200b);
            // The run restarts at the width of the character that overflowed, since it opens the
            // new line.
            run = width;
        }
        broken += c;
    }
    return broken;
}

QFont DialogFont(bool bold, bool underlined) {
    QFont font(westernCharacterSet() ? QStringLiteral("Tahoma") : QStringLiteral("MS Sans Serif"), 8);
    font.setBold(bold);
    font.setUnderline(underlined);
    return font;
}

QFont FixedPitchFont() {
    QFont font = westernCharacterSet() ? QFont(QStringLiteral("Lucida Console"), 8)
                                       : QFont(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}
