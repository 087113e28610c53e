/*
 * Keeps a plain-text box in step with one text field of a data source's current row, turning the
 * box's "\n" line breaks into the stored "\r\n" and back. The binding asks for a redraw through
 * showCurrentRow whenever the row changes. Typed text reaches the row only through store, which
 * focusOutEvent runs unless a popup took the keyboard. Typing and pasting are both capped by room,
 * which counts each line break as two stored characters.
 */
#include "db_memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <limits>

namespace {

// The suite stores line breaks as carriage return and line feed.
QString storedText(const QString& shown) {
    QString text = shown;
    return text.replace('\n', "\r\n");
}
QString shownText(const QString& stored) {
    QString text = stored;
    // "\r\n" must be replaced before the lone '\r'. In the other order, each stored break would
    // become two shown line breaks.
    return text.replace("\r\n", "\n").replace('\r', '\n');
}
int storedLength(const QString& shown) {
    // Each shown "\n" takes two stored characters, so "ab\ncd" is 5 characters shown and 6 stored.
    return int(shown.size() + shown.count('\n'));
}

} // namespace

DBMemo::DBMemo(QWidget* parent) : QPlainTextEdit(parent) {
    setTabChangesFocus(true);
}

void DBMemo::bind(DataSource* source, const QString& field, int maxLength) {
    maxLength_ = maxLength;
    binding_.bind(
        source, field, this, [this] { showCurrentRow(); }, false);
}

void DBMemo::showCurrentRow() {
    const QString text = shownText(binding_.rowText());
    // setPlainText is skipped when the text is unchanged, because it resets the cursor and the
    // undo history.
    if (text != toPlainText()) setPlainText(text);
}

void DBMemo::store() {
    if (isReadOnly() || toPlainText() == shownText(binding_.rowText())) return;
    binding_.write(storedText(toPlainText()));
}

int DBMemo::room() const {
    if (maxLength_ <= 0) return std::numeric_limits<int>::max();
    // Typing replaces the selection, so the selection's stored length is given back. selectedText
    // marks line breaks as paragraph separators, so they become '\n' first to count as two. For
    // example, a limit of 10 with "abc\nde" (7 stored) and nothing selected leaves 3.
    return maxLength_ - storedLength(toPlainText()) +
           storedLength(textCursor().selectedText().replace(QChar::ParagraphSeparator, '\n'));
}

bool DBMemo::event(QEvent* event) {
    // Escape belongs to the box, not to the window's cancel button.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void DBMemo::keyPressEvent(QKeyEvent* event) {
    if (keyPress && keyPress(event)) return;
    if (event->key() == Qt::Key_Escape) return showCurrentRow();
    const bool lineBreak = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const int adds = lineBreak ? 2 : int(event->text().size());
    // Only printable text or a line break is limited. Keys with no text, such as arrows and
    // Backspace, always pass.
    if (adds > 0 && (lineBreak || event->text()[0].isPrint()) && adds > room()) return;
    QPlainTextEdit::keyPressEvent(event);
}

void DBMemo::insertFromMimeData(const QMimeData* source) {
    QString text = source->text().replace("\r\n", "\n");
    // The pasted text is cut from its end, one character at a time, until its stored length fits.
    while (!text.isEmpty() && storedLength(text) > room())
        text.chop(1);
    insertPlainText(text);
}

void DBMemo::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) store();
}
