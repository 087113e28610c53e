#pragma once

#include <QString>
#include <stdexcept>

// A refusal by a table set itself rather than by the server: a required field left
// empty, a change the database no longer matches, a refresh with changes pending.
class TableSetError : public std::runtime_error {
public:
    explicit TableSetError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    QString text() const { return text_; }

private:
    QString text_;
};

// A change of the user's that the set or the database would not take (a required
// field left empty, a duplicate key, a row another station changed): the user's to
// correct or drop, so it is shown as a message and never as a fault of the program.
// `field` names the column concerned, when it is known.
class RefusedChange : public TableSetError {
public:
    explicit RefusedChange(const QString& text, const QString& field = {})
        : TableSetError(text), field_(field) {}
    QString field() const { return field_; }

private:
    QString field_;
};
