#pragma once

#include <QColor>
#include <cstdint>

// A colour number of the suite: top byte 0 gives 0x00BBGGRR, top byte 0xFF names a
// system colour by the index in its lowest byte.
QColor colorFromNumber(std::int32_t number);
