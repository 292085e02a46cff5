/*
 * Turns key text into the raw key bytes an archive is protected with, and turns stored key bytes
 * back into UTF-8 for display. Text is read as base64, or else as characters that all fit one byte
 * (code points up to U+00FF), each becoming one byte; text that fails that test is kept as its
 * UTF-8 bytes. KeyLengthText reports a byte count in bits. ApplyKey hands the buffer to the
 * archive, or clears the archive's key when the buffer is empty.
 */
#include "tasks/Extras.hpp"

#include "coding/VornexaBase64.hpp"
#include "io/SecureWipe.hpp"

#include <algorithm>
#include <cstring>

namespace vx {

void TKeyBuffer::Wipe() {
    SecureWipe(Bytes, sizeof Bytes);
    Count = 0;
}

namespace {

// Decodes UTF-8; false on a malformed sequence. Overlong forms, surrogates
// and code points past U+10FFFF are malformed too: text that passes here is
// written on as UTF-8 (JSON, the windows), where they are not allowed.
bool DecodeUtf8(const std::string& text, std::vector<char32_t>& out) {
    constexpr char32_t Least[] = {0, 0x80, 0x800, 0x10000}; // the smallest code point of each length
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Lead bytes 110xxxxx, 1110xxxx and 11110xxx announce 1, 2 or 3 continuation bytes; a
        // stray continuation byte or 0xF8 and above gives -1.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // For extra 0 the added 1 makes the bound unreachable; otherwise every continuation byte
        // must lie inside the text, so E2 82 at the end fails.
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size() + (extra == 0 ? 1u : 0u)) return false;
        // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
        char32_t cp = extra == 0 ? char32_t{c} : char32_t{c} & (0x3Fu >> extra);
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // C0 80 decodes to 0, below Least[1] = 0x80, so this overlong form is rejected.
        if (cp < Least[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

} // namespace

std::string ToSingleByteText(const std::string& utf8) {
    std::vector<char32_t> points;
    // Invalid UTF-8, or any character above U+00FF, returns the input unchanged. "é" (C3 A9)
    // becomes the single byte E9.
    if (!DecodeUtf8(utf8, points)) return utf8;
    if (std::any_of(points.begin(), points.end(), [](char32_t p) { return p > 0xFF; })) return utf8;
    std::string single;
    for (const char32_t p : points) single += static_cast<char>(p);
    return single;
}

std::string KeyToUtf8(const std::string& key) {
    // Plain ASCII, the common case, needs no decoding (listings call this a
    // million times).
    if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return key;
    std::vector<char32_t> points;
    // Bytes that already form valid UTF-8 are kept as they are. Only other bytes are read as
    // Latin-1.
    if (DecodeUtf8(key, points)) return key;
    std::string utf8;
    for (const char c : key) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            utf8 += c;
        } else {
            // b >> 6 is 2 or 3 here, so E9 becomes C3 A9.
            utf8 += static_cast<char>(0xC0 | (b >> 6));
            utf8 += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return utf8;
}

void KeyFromText(const std::string& text, bool base64, TKeyBuffer& key) {
    if (base64) {
        key.Count = 0;
        if (!text.empty())
            key.Count = Base64Decode(text.data(), key.Bytes, static_cast<int>(std::min<std::size_t>(text.size(), MaxKeyTextLength)));
        return;
    }
    std::string bytes = ToSingleByteText(text);
    // Count keeps the true length even past MaxKeyBytes, so KeyLengthText can report the excess
    // and ApplyKey can refuse it. Bytes are copied only when they fit.
    key.Count = static_cast<int>(bytes.size());
    if (key.Count >= 1 && key.Count <= MaxKeyBytes) std::memcpy(key.Bytes, bytes.data(), bytes.size());
    SecureWipe(bytes);
}

std::string KeyLengthText(int count) {
    if (count <= 0) return "The content will be unprotected.";
    // Example: 10 bytes gives "Key Length: 80 bits (weak)".
    if (count < 16) return "Key Length: " + std::to_string(count * 8) + " bits (weak)";
    if (count <= MaxKeyBytes) return "Key Length: " + std::to_string(count * 8) + " bits";
    return "The key exceeds maximum size by " + std::to_string((count - MaxKeyBytes) * 8) + " bits";
}

bool ApplyKey(TQrex& archive, const TKeyBuffer& key) {
    // An oversized key is refused and leaves the archive's key untouched.
    if (key.Count > MaxKeyBytes) return false;
    if (key.Count <= 0)
        archive.ResetKey();
    else
        archive.SetKey(key.Bytes, key.Count);
    return true;
}

}  // namespace vx
