/*
 * Prepares data for a zip entry. ZipCrc32 computes the CRC-32, RawDeflate compresses without a
 * zlib wrapper, and ZipEncrypt applies the zip format's password encryption behind a 12-byte
 * header. TZipKeys holds the three-key state that the password sets up and each encrypted byte
 * advances, so bytes must be encrypted strictly in order.
 */
#include "crash/delivery/zip_crypto.h"

#include <random>
#include <zlib.h>

namespace {

constexpr int kMemoryLevel = 8; // the zip writer's DEF_MEM_LEVEL

class TZipKeys {
public:
    explicit TZipKeys(std::string_view password) {
        for (char c : password)
            Update(static_cast<unsigned char>(c));
    }
    unsigned char Encrypt(unsigned char plain) {
        // The mask comes from the key state before this byte is folded in, so every output byte
        // depends on all earlier plain bytes.
        const unsigned temp = (Keys_[2] & 0xFFFFu) | 2u;
        const auto mask = static_cast<unsigned char>((temp * (temp ^ 1u)) >> 8);
        Update(plain);
        return static_cast<unsigned char>(plain ^ mask);
    }

private:
    // One step of the table-driven CRC-32, using zlib's table.
    static std::uint32_t crcStep(std::uint32_t crc, unsigned char byte) {
        return static_cast<std::uint32_t>(get_crc_table()[(crc ^ byte) & 0xFFu]) ^ (crc >> 8);
    }
    void Update(unsigned char plain) {
        Keys_[0] = crcStep(Keys_[0], plain);
        Keys_[1] = (Keys_[1] + (Keys_[0] & 0xFFu)) * 134775813u + 1u;
        Keys_[2] = crcStep(Keys_[2], static_cast<unsigned char>(Keys_[1] >> 24));
    }
    std::uint32_t Keys_[3] = {305419896u, 591751049u, 878082192u};
};

} // namespace

std::uint32_t ZipCrc32(std::string_view data) {
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t done = 0; done < data.size();) {
        // crc32 takes a uInt length, so the data goes in parts of at most 1u << 30 bytes.
        const auto part = static_cast<uInt>(std::min<std::size_t>(data.size() - done, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + done), part);
        done += part;
    }
    return static_cast<std::uint32_t>(crc);
}

std::optional<std::string> RawDeflate(std::string_view data) {
    z_stream stream{};
    // Negative window bits ask for raw deflate, with no zlib header or checksum.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, kMemoryLevel,
                     Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // The buffer is sized by deflateBound so one Z_FINISH call can finish; any other result
    // returns nullopt.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

std::string ZipEncrypt(std::string_view data, std::string_view password, std::uint32_t crc) {
    std::random_device random;
    std::string out;
    out.reserve(data.size() + 12);
    TZipKeys keys(password);
    // Ten random bytes and two CRC bytes, bits 16-23 then 24-31, form the header, encrypted with
    // the same running keys as the data.
    for (int i = 0; i < 10; ++i)
        out += static_cast<char>(keys.Encrypt(static_cast<unsigned char>(random())));
    out += static_cast<char>(keys.Encrypt(static_cast<unsigned char>(crc >> 16)));
    out += static_cast<char>(keys.Encrypt(static_cast<unsigned char>(crc >> 24)));
    for (char c : data)
        out += static_cast<char>(keys.Encrypt(static_cast<unsigned char>(c)));
    return out;
}
