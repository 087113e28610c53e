#pragma once

// Base64 as mail attachments and Basic authorisation carry it.
//   crash/net/base64.h: Base64Encode, Base64Lines.

#include <cstddef>
#include <string>
#include <string_view>

std::string Base64Encode(std::string_view data);

// The Base64 text cut into lines of lineLength characters, separated by CR LF (no line end
// after the last).
std::string Base64Lines(std::string_view data, std::size_t lineLength);
