/*
 * Builds the DNS query for a domain's MX record and reads the exchange name out of the reply.
 * MxQuery writes the 12-byte header and one question whose name is encoded as length-prefixed
 * labels. MxExchangeOfReply checks the reply's id and response flag, skips the questions, and
 * walks the answer records up to the first MX one. TReader does every bounded read, following
 * compression pointers with limits on their number and on the name's length.
 */
#include "crash/net/dns_reply.h"

namespace {

constexpr std::uint16_t kTypeMx = 15;
constexpr std::uint16_t kClassIn = 1;
constexpr std::size_t kHeaderSize = 12;
// Pointers that point in a circle would never end a name.
constexpr int kMaxPointers = 64;
constexpr std::size_t kMaxNameLength = 255;

// Big-endian, the byte order DNS uses on the wire.
void putWord(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value >> 8);
    out += static_cast<char>(value & 0xFF);
}

class TReader {
public:
    explicit TReader(std::string_view data) : Data_(data) {}

    std::optional<std::uint16_t> Word(std::size_t& at) const {
        if (at + 2 > Data_.size()) return std::nullopt;
        const auto value = static_cast<std::uint16_t>(byte(at) << 8 | byte(at + 1));
        at += 2;
        return value;
    }
    // Reads the name at "at", moving "at" past it where it stands (not where pointers lead).
    std::optional<std::string> Name(std::size_t& at) const {
        std::string name;
        std::size_t position = at;
        bool jumped = false;
        for (int pointers = 0;;) {
            if (position >= Data_.size()) return std::nullopt;
            const unsigned length = byte(position);
            // A length byte with both top bits set is a pointer: its low 6 bits and the next byte
            // form an offset from the message start. The bytes 0xC0 0x0C, for example, point at
            // offset 12, where the first question's name begins.
            if (length >= 192) {
                if (position + 1 >= Data_.size() || ++pointers > kMaxPointers) return std::nullopt;
                // Only the first pointer moves "at", to just past its two bytes; the name itself
                // continues wherever the pointers lead.
                if (!jumped) at = position + 2;
                jumped = true;
                position = (length & 0x3F) << 8 | byte(position + 1);
                continue;
            }
            if (length >= 64) return std::nullopt; // reserved label kinds
            // A zero length byte ends the name; the root name comes back as an empty string.
            if (length == 0) {
                if (!jumped) at = position + 1;
                return name;
            }
            if (position + 1 + length > Data_.size()) return std::nullopt;
            if (!name.empty()) name += '.';
            name.append(Data_.substr(position + 1, length));
            // The limit applies to the joined text, so a chain of pointers cannot build an
            // unbounded name.
            if (name.size() > kMaxNameLength) return std::nullopt;
            position += 1 + length;
        }
    }
    std::size_t Size() const { return Data_.size(); }

private:
    unsigned byte(std::size_t at) const { return static_cast<unsigned char>(Data_[at]); }
    std::string_view Data_;
};

} // namespace

std::optional<std::string> MxQuery(std::string_view domain) {
    std::string query;
    // Header fields in order: id, flags, one question, then zero answer, authority and additional
    // records.
    putWord(query, kMxQueryId);
    putWord(query, 0x0100); // recursion desired
    putWord(query, 1);
    putWord(query, 0);
    putWord(query, 0);
    putWord(query, 0);
    // Trailing dots are dropped, so "example.org." and "example.org" give the same query; a domain
    // made only of dots becomes empty and is rejected.
    while (!domain.empty() && domain.back() == '.')
        domain.remove_suffix(1);
    if (domain.empty() || domain.size() > kMaxNameLength) return std::nullopt;
    while (!domain.empty()) {
        const std::size_t dot = domain.find('.');
        const std::string_view label = domain.substr(0, dot);
        // Leading dots and doubled dots produce an empty label and are rejected.
        if (label.empty() || label.size() > 63) return std::nullopt;
        query += static_cast<char>(label.size());
        query.append(label);
        // On the last label, dot is npos and the whole remainder is removed.
        domain.remove_prefix(dot == std::string_view::npos ? domain.size() : dot + 1);
    }
    query += '\0';
    putWord(query, kTypeMx);
    putWord(query, kClassIn);
    return query;
}

std::optional<std::string> MxExchangeOfReply(std::string_view reply) {
    const TReader reader(reply);
    std::size_t at = 0;
    const auto id = reader.Word(at), flags = reader.Word(at), questions = reader.Word(at),
               answers = reader.Word(at);
    // The four header words are read in order, so a value in answers implies the three before it
    // were read. The top bit of the flags marks a response.
    if (!answers || *id != kMxQueryId || !(*flags & 0x8000)) return std::nullopt;
    at = kHeaderSize;
    for (unsigned i = 0; i < *questions; ++i) {
        if (!reader.Name(at)) return std::nullopt;
        at += 4; // type and class
    }
    for (unsigned i = 0; i < *answers; ++i) {
        if (!reader.Name(at)) return std::nullopt;
        const auto type = reader.Word(at);
        // Skips class (2 bytes) and time to live (4 bytes) to reach the data length.
        at += 6; // class and time to live
        const auto length = reader.Word(at);
        if (!type || !length || at + *length > reader.Size()) return std::nullopt;
        if (*type == kTypeMx) {
            // MX data is a 2-byte preference followed by the exchange name, which may point
            // elsewhere in the message.
            std::size_t exchange = at + 2; // after the preference
            std::optional<std::string> name = reader.Name(exchange);
            // The name's own bytes must end inside the record's data, and an empty exchange is
            // refused. Only the first MX answer is examined; if it fails, the search ends.
            if (name && !name->empty() && exchange <= at + *length) return name;
            return std::nullopt;
        }
        at += *length;
    }
    return std::nullopt;
}
