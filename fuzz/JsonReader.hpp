// A strict JSON reader for checking what the system writes: the text must
// be well-formed UTF-8 (no overlong forms, no surrogates) and JSON as the
// RFC has it, or reading fails. Members keep their order and duplicates,
// strings come back as the UTF-8 bytes they stand for, numbers as their
// text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vxfuzz {

// A parsed value with only the fields of its Kind filled in. For an object, Names[i] is the name
// of Items[i] and both vectors have the same length; an array leaves Names empty.
struct TJson {
    enum class TKind { Null, Bool, Number, String, Array, Object } Kind = TKind::Null;
    bool Bool = false;
    std::string Text;  // a string's bytes, a number's text
    std::vector<TJson> Items;       // an array's items, an object's member values
    std::vector<std::string> Names; // an object's member names, beside their values

    // The first member of that name, or null.
    const TJson* Member(const std::string& name) const {
        // A linear scan from the front, so with duplicate names the earlier member wins: for
        // {"a":1,"a":2} the result holds 1.
        for (std::size_t i = 0; i < Names.size(); ++i)
            if (Names[i] == name) return &Items[i];
        return nullptr;
    }
};

// Whether the bytes are well-formed UTF-8.
inline bool IsUtf8(const std::string& text) {
    // Each lead byte sets the sequence length and the smallest code point that length may carry,
    // so C0 80, a two-byte zero, fails as overlong.
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        std::size_t length = 0;
        std::uint32_t code = 0, least = 0;
        if (b < 0x80) {
            ++i;
            continue;
        }
        // Continuation bytes 80–BF and the bytes F8–FF fail here when they appear as leads.
        if ((b & 0xE0) == 0xC0) length = 2, code = b & 0x1F, least = 0x80;
        else if ((b & 0xF0) == 0xE0) length = 3, code = b & 0x0F, least = 0x800;
        else if ((b & 0xF8) == 0xF0) length = 4, code = b & 0x07, least = 0x10000;
        else return false;
        // A sequence that the end of the text cuts short fails before any of its bytes are read.
        if (i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        // ED A0 80 decodes to 0xD800 and fails as a surrogate; leads F5–F7 always pass 0x10FFFF
        // and fail here.
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

class TJsonReader {
public:
    // Only a reference is kept, so the text must outlive the reader. A temporary passed within one
    // full expression lives long enough.
    explicit TJsonReader(const std::string& text) : FText(text) {}

    // The whole text is checked first, which lets String copy bytes above 0x7F unchecked. Empty or
    // all-blank text fails, and so does anything after the value, e.g. "1 2". On failure, value
    // may hold part of what was read.
    bool Read(TJson& value) {
        if (!IsUtf8(FText)) return false;
        Blank();
        if (!Value(value, 0)) return false;
        Blank();
        return FAt == FText.size();
    }

private:
    // Depth counts from 0 at the top value, and any value deeper than 64 is refused. This bounds
    // the recursion through Value, Object and Array.
    static constexpr int MaxDepth = 64;

    bool More() const { return FAt < FText.size(); }
    // Past the end, Peek gives '\0', which no branch accepts, so running out of text fails as a
    // syntax error.
    char Peek() const { return More() ? FText[FAt] : '\0'; }
    void Blank() {
        while (More() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++FAt;
    }
    // This compares in place. Near the end, compare sees a shorter tail and fails, so "tru" is
    // refused.
    bool Literal(const char* word) {
        const std::string w(word);
        if (FText.compare(FAt, w.size(), w) != 0) return false;
        FAt += w.size();
        return true;
    }
    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // Dispatch is on the first character. Anything else, including '\0' at the end, goes to
    // Number, which refuses "+1" or "x".
    bool Value(TJson& value, int depth) {
        if (depth > MaxDepth) return false;
        switch (Peek()) {
        case '{': return Object(value, depth);
        case '[': return Array(value, depth);
        case '"': value.Kind = TJson::TKind::String; return String(value.Text);
        case 't': value.Kind = TJson::TKind::Bool; value.Bool = true; return Literal("true");
        case 'f': value.Kind = TJson::TKind::Bool; value.Bool = false; return Literal("false");
        case 'n': value.Kind = TJson::TKind::Null; return Literal("null");
        default: value.Kind = TJson::TKind::Number; return Number(value.Text);
        }
    }

    bool Object(TJson& value, int depth) {
        value.Kind = TJson::TKind::Object;
        ++FAt;
        Blank();
        if (Peek() == '}') return ++FAt, true;
        for (;;) {
            std::string key;
            Blank();
            // Names must be strings. The Peek guard matters because String skips its first
            // character without looking at it.
            if (Peek() != '"' || !String(key)) return false;
            Blank();
            if (Peek() != ':') return false;
            ++FAt;
            Blank();
            TJson member;
            if (!Value(member, depth + 1)) return false;
            // Name and value are pushed together only after both have parsed, which keeps Names
            // and Items the same length.
            value.Names.push_back(std::move(key));
            value.Items.push_back(std::move(member));
            Blank();
            if (Peek() == '}') return ++FAt, true;
            if (Peek() != ',') return false;
            ++FAt;
        }
    }

    bool Array(TJson& value, int depth) {
        value.Kind = TJson::TKind::Array;
        ++FAt;
        Blank();
        if (Peek() == ']') return ++FAt, true;
        for (;;) {
            Blank();
            TJson item;
            if (!Value(item, depth + 1)) return false;
            value.Items.push_back(std::move(item));
            Blank();
            if (Peek() == ']') return ++FAt, true;
            // After an item only ',' or ']' may follow. "[1,]" fails because Value then meets ']'.
            if (Peek() != ',') return false;
            ++FAt;
        }
    }

    // Follows the JSON number grammar. After an optional minus comes 0 alone or digits, so "012"
    // stops after "0" and leaves "12" to be refused by the caller. A fraction or exponent needs a
    // digit, so "1." and "1e" fail. The text is kept exactly as written, e.g. "1E+02".
    bool Number(std::string& text) {
        const std::size_t from = FAt;
        if (Peek() == '-') ++FAt;
        if (Peek() == '0') ++FAt;
        else if (Digit(Peek())) while (Digit(Peek())) ++FAt;
        else return false;
        if (Peek() == '.') {
            ++FAt;
            if (!Digit(Peek())) return false;
            while (Digit(Peek())) ++FAt;
        }
        if (Peek() == 'e' || Peek() == 'E') {
            ++FAt;
            if (Peek() == '+' || Peek() == '-') ++FAt;
            if (!Digit(Peek())) return false;
            while (Digit(Peek())) ++FAt;
        }
        text = FText.substr(from, FAt - from);
        return true;
    }

    // Needs exactly four hex digits, in either case; if fewer than four bytes are left, it fails
    // before reading.
    bool Hex4(std::uint32_t& code) {
        if (FAt + 4 > FText.size()) return false;
        code = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = FText[FAt++];
            code <<= 4;
            if (Digit(c)) code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    static void PutUtf8(std::uint32_t code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    bool String(std::string& out) {
        ++FAt; // the opening quote
        out.clear();
        while (More()) {
            const char c = FText[FAt++];
            if (c == '"') return true;
            // Raw control characters must be escaped. Bytes above 0x7F pass here because Read has
            // already checked the UTF-8.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (!More()) return false;
            switch (FText[FAt++]) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                std::uint32_t code = 0;
                if (!Hex4(code)) return false;
                // A low surrogate is accepted only right after a high one.
                if (code >= 0xDC00 && code <= 0xDFFF) return false;
                if (code >= 0xD800 && code <= 0xDBFF) {
                    std::uint32_t low = 0;
                    if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                PutUtf8(code, out);
                break;
            }
            default: return false;
            }
        }
        // The text ended before the closing quote.
        return false;
    }

    const std::string& FText;
    // The offset of the next unread byte; it only moves forward.
    std::size_t FAt = 0;
};

} // namespace vxfuzz
