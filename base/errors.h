#pragma once

#include <stdexcept>
#include <string>

// "'%s' is not a valid integer value" and its relatives.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that exists but can't be read or written.
class InOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
