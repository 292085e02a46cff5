/*
 * Encodes bytes as Base64 with '=' padding, and decodes through a 256-entry table built at compile
 * time. In that table each alphabet character maps to its value, '=' maps to Padding and every
 * other byte maps to NoValue.
 */
#include "coding/VornexaBase64.hpp"

#include <array>

namespace vx {

namespace {

constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint8_t NoValue = 0xFE;
// Both markers lie outside 0 to 63, so no character's value can be mistaken for them.
constexpr std::uint8_t Padding = 0xFF;

constexpr std::array<std::uint8_t, 256> MakeValues() {
    std::array<std::uint8_t, 256> values{};
    for (auto& v : values) v = NoValue;
    for (int i = 0; i < 64; ++i) values[static_cast<unsigned char>(Alphabet[i])] = static_cast<std::uint8_t>(i);
    values['='] = Padding;
    return values;
}
constexpr auto Values = MakeValues();

} // namespace

int Base64Encode(const std::uint8_t* source, char* dest, int count) {
    if (count <= 0) return 0;
    int out = 0, i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned v = (unsigned{source[i]} << 16) | (unsigned{source[i + 1]} << 8) | source[i + 2];
        dest[out++] = Alphabet[(v >> 18) & 63];
        dest[out++] = Alphabet[(v >> 12) & 63];
        dest[out++] = Alphabet[(v >> 6) & 63];
        dest[out++] = Alphabet[v & 63];
    }
    // One or two leftover bytes still give four characters: the single byte 0x4D becomes "TQ==".
    if (const int rest = count - i; rest > 0) {
        const unsigned v = (unsigned{source[i]} << 16) | (rest == 2 ? unsigned{source[i + 1]} << 8 : 0u);
        dest[out++] = Alphabet[(v >> 18) & 63];
        dest[out++] = Alphabet[(v >> 12) & 63];
        dest[out++] = rest == 2 ? Alphabet[(v >> 6) & 63] : '=';
        dest[out++] = '=';
    }
    return out;
}

std::string Base64EncodeString(const std::uint8_t* source, int count) {
    if (count <= 0) return {};
    // Four characters per started group of three bytes: 4 bytes give 8 characters.
    std::string text(static_cast<std::size_t>((count + 2) / 3 * 4), '\0');
    Base64Encode(source, text.data(), count);
    return text;
}

int Base64Decode(const char* source, std::uint8_t* dest, int count) {
    // Fewer than four characters decode to nothing, and characters after the last whole group of
    // four are ignored.
    if (count < 4) return 0;
    // A character outside the alphabet keeps the value its position had in
    // the group before; in the first group that value is 0.
    std::uint8_t v[4] = {0, 0, 0, 0};
    int out = 0;
    for (int g = 0; g < count / 4; ++g) {
        for (int k = 0; k < 4; ++k) {
            const std::uint8_t value = Values[static_cast<unsigned char>(source[4 * g + k])];
            if (value != NoValue) v[k] = value;
        }
        // The casts keep the low eight bits: "TWE=" gives values 19, 22, 4 and Padding, so the
        // bytes are 0x4D and (22 << 4 | 1) & 255 = 0x61, and the padded fourth position ends the
        // group at two bytes.
        dest[out++] = static_cast<std::uint8_t>((v[0] << 2) | (v[1] >> 4));
        if (v[2] == Padding) continue;
        dest[out++] = static_cast<std::uint8_t>((v[1] << 4) | (v[2] >> 2));
        if (v[3] == Padding) continue;
        dest[out++] = static_cast<std::uint8_t>((v[2] << 6) | v[3]);
    }
    return out;
}

}  // namespace vx
