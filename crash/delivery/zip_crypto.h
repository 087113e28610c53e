#pragma once

// The pieces of a zip entry that the archive writes itself: the raw deflate stream and the
// traditional zip encryption.
//   crash/delivery/zip_crypto.h: ZipCrc32, RawDeflate, ZipEncrypt.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

std::uint32_t ZipCrc32(std::string_view data);

// Deflate without zlib's header, as a zip entry holds it, with the zip writer's settings.
std::optional<std::string> RawDeflate(std::string_view data);

// The twelve-byte header (ten random bytes, then the two high bytes of the CRC) and the
// data, encrypted with the keys of the password.
std::string ZipEncrypt(std::string_view data, std::string_view password, std::uint32_t crc);
