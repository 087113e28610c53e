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
