#pragma once

#include <QByteArray>
#include <QImage>

// Decodes a JPEG picture with libjpeg. Bytes that are not a whole, valid JPEG give a
// null image; they never end the program.
QImage readJpeg(const QByteArray& bytes);
