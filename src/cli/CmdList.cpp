// qrex list: the records of an archive as a table or as JSON, written as
// the index is read, never held whole. A listing of a million records
// costs a few times reading the file: each line is written straight into
// the output buffer, and the texts that records share (types, dates, small
// sizes) are made once.
#include "tasks/Extras.hpp"
#include "coding/VornexaBase64.hpp"
#include "io/DateTime.hpp"
#include "cli/Commands.hpp"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>

namespace vx {

namespace {

// Output gathered into pieces before each write. A line is written in
// place: Room gives space for at most `count` characters, Commit keeps
// what was written there.
class TOutput {
public:
    ~TOutput() { Flush(); }
    char* Room(std::size_t count) {
        if (FBuffer.size() - FUsed < count) {
            Flush();
            if (FBuffer.size() < count) FBuffer.resize(count);
        }
        return FBuffer.data() + FUsed;
    }
    void Commit(const char* end) { FUsed = static_cast<std::size_t>(end - FBuffer.data()); }
    void Flush() {
        if (FUsed > 0) std::fwrite(FBuffer.data(), 1, FUsed, stdout);
        FUsed = 0;
    }

private:
    std::vector<char> FBuffer = std::vector<char>(256 * 1024);
    std::size_t FUsed = 0;
};

char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// `text` padded with blanks to `width`, on the right of it or on the left.
char* PutPadded(char* at, std::string_view text, std::size_t width, bool right = false) {
    const std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right) at = static_cast<char*>(std::memset(at, ' ', pad)) + pad;
    at = Put(at, text);
    if (!right) at = static_cast<char*>(std::memset(at, ' ', pad)) + pad;
    return at;
}

template <typename T> char* PutNumber(char* at, T value) { return std::to_chars(at, at + 24, value).ptr; }

// A JSON string: at most 6 characters for each of the text's and 2 quotes.
char* PutJsonString(char* at, std::string_view utf8) {
    static const char digits[] = "0123456789abcdef";
    *at++ = '"';
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && c != '"' && c != '\\') {
            *at++ = c;
        } else if (b >= 0x20) {
            *at++ = '\\';
            *at++ = c;
        } else {
            at = Put(at, "\\u00");
            *at++ = digits[b >> 4];
            *at++ = digits[b & 15];
        }
    }
    *at++ = '"';
    return at;
}

char* PutHex(char* at, const std::uint8_t* bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < count; ++i) {
        *at++ = digits[bytes[i] >> 4];
        *at++ = digits[bytes[i] & 15];
    }
    return at;
}

// A key as UTF-8. Plain ASCII keys, nearly all of them, are used as they
// stand: a listing of a million records makes no copy of each.
const std::string& ShownKey(const std::string& key, std::string& converted) {
    if (std::all_of(key.begin(), key.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return key;
    converted = KeyToUtf8(key);
    return converted;
}

// Texts made from values, kept in `Slots` places chosen by the value: the
// records of a listing mostly share their types and dates, and many their
// sizes, and making the texts is most of a listing's cost.
template <typename T, std::size_t Slots> class TTextCache {
public:
    explicit TTextCache(std::function<std::string(T)> format) : FFormat(std::move(format)) {}
    const std::string& operator()(T value) {
        TSlot& slot = FSlots[Place(value)];
        if (!slot.Valid || !(slot.Value == value)) {
            slot.Text = FFormat(value);
            slot.Value = value;
            slot.Valid = true;
        }
        return slot.Text;
    }

private:
    static std::size_t Place(T value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof value);
        return static_cast<std::size_t>((bits ^ (bits >> 29) ^ (bits >> 47)) % Slots);
    }
    struct TSlot {
        T Value{};
        bool Valid = false;
        std::string Text;
    };
    std::function<std::string(T)> FFormat;
    TSlot FSlots[Slots];
};

// The table needs the widest key first: one pass over the key table alone,
// then one over the records.
bool PrintTable(TQrex& archive) {
    std::size_t keyWidth = 14; // "Key Identifier"
    std::string converted;
    if (!archive.ScanIndex(
            [&](const TRecordInfo& r) {
                keyWidth = std::max(keyWidth, ShownKey(r.Key, converted).size());
                return true;
            },
            false))
        return false;
    TOutput out;
    char* at = out.Room(keyWidth + 128);
    at = PutPadded(at, "Key Identifier", keyWidth);
    at = Put(at, "  ");
    at = PutPadded(at, "Type", 8);
    at = Put(at, "  ");
    at = PutPadded(at, "Date and Time", 17);
    at = Put(at, "  ");
    at = PutPadded(at, "Size", 11, true);
    at = Put(at, "  ");
    at = PutPadded(at, "On Disk", 11, true);
    out.Commit(Put(at, "  Secure\n"));
    TTextCache<std::uint32_t, 8> type(RecordTypeText);
    TTextCache<double, 64> date(DateTimeText);
    TTextCache<std::int32_t, 1024> size(SizeText);
    return archive.ScanIndex([&](const TRecordInfo& r) {
        const std::string& key = ShownKey(r.Key, converted);
        const std::string& typeText = type(r.DataType);
        const std::string& dateText = date(r.DateTime);
        // A size reads "2,097,151.9 Kb" at the longest.
        char* line = out.Room(std::max(key.size(), keyWidth) + std::max<std::size_t>(typeText.size(), 8) +
                              std::max<std::size_t>(dateText.size(), 17) + 2 * 32 + 64);
        line = PutPadded(line, key, keyWidth);
        line = Put(line, "  ");
        line = PutPadded(line, typeText, 8);
        line = Put(line, "  ");
        line = PutPadded(line, dateText, 17);
        line = Put(line, "  ");
        // One cache makes both sizes: each text is used before the next is made.
        line = PutPadded(line, size(r.OrigSize), 11, true);
        line = Put(line, "  ");
        line = PutPadded(line, size(r.PhysSize), 11, true);
        out.Commit(Put(line, r.Secure ? "  yes\n" : "  no\n"));
        return true;
    });
}

// A text as a JSON string, quotes and all.
std::string JsonString(const std::string& text) {
    std::string json(6 * text.size() + 2, '\0');
    json.resize(static_cast<std::size_t>(PutJsonString(json.data(), text) - json.data()));
    return json;
}

bool PrintJson(TQrex& archive) {
    TOutput out;
    // Types and dates are kept as JSON strings, ready to copy.
    TTextCache<std::uint32_t, 8> type([](std::uint32_t code) { return JsonString(RecordTypeText(code)); });
    TIsoDateFormatter iso;
    TTextCache<double, 64> date([&iso](double value) { return JsonString(iso(value)); });
    bool first = true;
    std::string converted, base64;
    const bool read = archive.ScanIndex([&](const TRecordInfo& r) {
        const std::string& key = ShownKey(r.Key, converted);
        // A key that is not UTF-8 shows as Latin-1; its own bytes come
        // along so that cat, extract and remove can name it again.
        const bool ownBytes = &key != &r.Key && key != r.Key;
        if (ownBytes)
            base64 = Base64EncodeString(reinterpret_cast<const std::uint8_t*>(r.Key.data()), static_cast<int>(r.Key.size()));
        const std::string& typeText = type(r.DataType);
        const std::string& dateText = date(r.DateTime);
        char* at = out.Room(6 * key.size() + typeText.size() + dateText.size() + (ownBytes ? 6 * base64.size() : 0) + 256);
        at = Put(at, first ? "[\n  {\"key\": " : ",\n  {\"key\": ");
        first = false;
        at = PutJsonString(at, key);
        if (ownBytes) at = PutJsonString(Put(at, ", \"key_base64\": "), base64);
        at = PutNumber(Put(at, ", \"type\": "), r.DataType);
        at = Put(Put(at, ", \"type_text\": "), typeText);
        at = Put(Put(at, ", \"date\": "), dateText);
        at = PutNumber(Put(at, ", \"orig_size\": "), r.OrigSize);
        at = PutNumber(Put(at, ", \"phys_size\": "), r.PhysSize);
        at = Put(at, r.Secure ? ", \"secure\": true, \"md5\": \"" : ", \"secure\": false, \"md5\": \"");
        at = PutHex(at, r.Checksum, 16);
        out.Commit(Put(at, "\"}"));
        return true;
    });
    if (read) {
        const std::string_view end = first ? "[]\n" : "\n]\n";
        out.Commit(Put(out.Room(end.size()), end));
    }
    return read;
}

TArgs ListArgs(const std::vector<std::string>& words) { return TArgs::Expecting(words, {{"json", 0, false}}, 1, 1); }

} // namespace

void CheckList(const std::vector<std::string>& words) { ListArgs(words); }

int RunList(const std::vector<std::string>& words) {
    const TArgs args = ListArgs(words);
    const std::string& path = args.Positional()[0];
    // The index is read as it is printed, never held whole.
    TQrex archive;
    if (!NameArchive(archive, path, opReadOnly)) return ExitFailure;
    if (!(args.Has("json") ? PrintJson(archive) : PrintTable(archive))) {
        std::fflush(stdout);
        Fail(ArchiveErrorText(archive, path));
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace vx
