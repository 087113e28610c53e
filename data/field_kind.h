#pragma once

// What kind of value a column holds, as the program holds it.
enum class FieldKind { Text, Integer, Decimal, Float, DateTime, Blob };
