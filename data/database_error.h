#pragma once

#include <QString>
#include <stdexcept>

// A failure of the database client or server. The text is the server's own (or the
// client library's), unchanged, because the user is shown it as it is.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString& text, long sqlCode = 0, long gdsCode = 0,
                           bool connectionLost = false);

    QString text() const { return text_; }
    // The SQL code and the first error code of the status vector; 0 when the error
    // did not come from the server (a library that would not load, say).
    long sqlCode() const { return sqlCode_; }
    long gdsCode() const { return gdsCode_; }
    // The attachment is gone (network, server shut down): the next access reconnects.
    bool connectionLost() const { return connectionLost_; }

private:
    QString text_;
    long sqlCode_;
    long gdsCode_;
    bool connectionLost_;
};
