/*
 * Stores the text twice: as a QString for display, and as the base's what() string.
 */
#include "database_error.h"

DatabaseError::DatabaseError(const QString& text, long sqlCode, long gdsCode, bool connectionLost)
    : std::runtime_error(text.toStdString()), text_(text), sqlCode_(sqlCode), gdsCode_(gdsCode),
      connectionLost_(connectionLost) {}
