// Commands that look at an archive: list, info, verify.
#include "tasks/Extras.hpp"
#include "tasks/RecordPreview.hpp"
#include "coding/VornexaBase64.hpp"
#include "io/DateTime.hpp"
#include "cli/Commands.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <iostream>

namespace vx {

namespace {

void AppendJsonString(std::string& out, const std::string& utf8) {
    out += '"';
    std::size_t plain = 0; // start of the run of characters that need no escape
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        const auto b = static_cast<unsigned char>(c);
        if (c != '"' && c != '\\' && b >= 0x20) continue;
        out.append(utf8, plain, i - plain);
        plain = i + 1;
        if (b < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
            out += escaped;
        } else {
            out += '\\';
            out += c;
        }
    }
    out.append(utf8, plain, utf8.size() - plain);
    out += '"';
}

void AppendHex(std::string& out, const std::uint8_t* bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    for (int i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
}

void AppendPadded(std::string& out, const std::string& text, std::size_t width, bool right = false) {
    const std::size_t pad = text.size() < width ? width - text.size() : 0;
    if (right) out.append(pad, ' ');
    out += text;
    if (!right) out.append(pad, ' ');
}

std::string Padded(const std::string& text, std::size_t width, bool right = false) {
    std::string out;
    AppendPadded(out, text, width, right);
    return out;
}

// The last text made from a value, kept: the records of a listing mostly
// share their dates and types, and formatting them is most of its cost.
template <typename T> class TTextMemo {
public:
    explicit TTextMemo(std::string (*format)(T)) : FFormat(format) {}
    const std::string& operator()(T value) {
        if (!FValid || !(value == FValue)) {
            FText = FFormat(value);
            FValue = value;
            FValid = true;
        }
        return FText;
    }

private:
    std::string (*FFormat)(T);
    T FValue{};
    bool FValid = false;
    std::string FText;
};

// Output gathered into pieces before each write: listings of a million
// records stream out instead of being built whole.
class TOutput {
public:
    ~TOutput() { Flush(); }
    // The text to append to; Written() then sends it on once it is big enough.
    std::string& Text() { return FText; }
    void Written() {
        if (FText.size() >= Piece) Flush();
    }
    void Flush() {
        if (!FText.empty()) std::fwrite(FText.data(), 1, FText.size(), stdout);
        FText.clear();
    }

private:
    static constexpr std::size_t Piece = 256 * 1024;
    std::string FText;
};

// The table needs the widest key first: one pass over the key table alone,
// then one over the records.
bool PrintTable(TQrex& archive) {
    std::size_t keyWidth = 14; // "Key Identifier"
    if (!archive.ScanIndex(
            [&](const TRecordInfo& r) {
                keyWidth = std::max(keyWidth, KeyToUtf8(r.Key).size());
                return true;
            },
            false))
        return false;
    TOutput out;
    out.Text() = Padded("Key Identifier", keyWidth) + "  " + Padded("Type", 8) + "  " + Padded("Date and Time", 17) +
                 "  " + Padded("Size", 11, true) + "  " + Padded("On Disk", 11, true) + "  Secure\n";
    TTextMemo<std::uint32_t> type(RecordTypeText);
    TTextMemo<double> date(DateTimeText);
    return archive.ScanIndex([&](const TRecordInfo& r) {
        std::string& line = out.Text();
        AppendPadded(line, KeyToUtf8(r.Key), keyWidth);
        line += "  ";
        AppendPadded(line, type(r.DataType), 8);
        line += "  ";
        AppendPadded(line, date(r.DateTime), 17);
        line += "  ";
        AppendPadded(line, SizeText(r.OrigSize), 11, true);
        line += "  ";
        AppendPadded(line, SizeText(r.PhysSize), 11, true);
        line += r.Secure ? "  yes\n" : "  no\n";
        out.Written();
        return true;
    });
}

bool PrintJson(TQrex& archive) {
    TOutput out;
    TTextMemo<std::uint32_t> type(RecordTypeText);
    TTextMemo<double> date(DateTimeIsoWithOffset);
    bool first = true;
    const bool read = archive.ScanIndex([&](const TRecordInfo& r) {
        std::string& o = out.Text();
        o += first ? "[\n  {\"key\": " : ",\n  {\"key\": ";
        first = false;
        const std::string key = KeyToUtf8(r.Key);
        AppendJsonString(o, key);
        // A key that is not UTF-8 shows as Latin-1 above; its own bytes
        // come along so that cat, extract and remove can name it again.
        if (key != r.Key) {
            o += ", \"key_base64\": ";
            AppendJsonString(o, Base64EncodeString(reinterpret_cast<const std::uint8_t*>(r.Key.data()),
                                                   static_cast<int>(r.Key.size())));
        }
        o += ", \"type\": ";
        o += std::to_string(r.DataType);
        o += ", \"type_text\": ";
        AppendJsonString(o, type(r.DataType));
        o += ", \"date\": ";
        AppendJsonString(o, date(r.DateTime));
        o += ", \"orig_size\": ";
        o += std::to_string(r.OrigSize);
        o += ", \"phys_size\": ";
        o += std::to_string(r.PhysSize);
        o += r.Secure ? ", \"secure\": true, \"md5\": \"" : ", \"secure\": false, \"md5\": \"";
        AppendHex(o, r.Checksum, 16);
        o += "\"}";
        out.Written();
        return true;
    });
    if (read) out.Text() += first ? "[]\n" : "\n]\n";
    return read;
}

} // namespace

namespace {

TArgs ListArgs(const std::vector<std::string>& words) { return TArgs::Expecting(words, {{"json", 0, false}}, 1, 1); }
TArgs InfoArgs(const std::vector<std::string>& words) { return TArgs::Expecting(words, PasswordOptions, 1, 2); }
TArgs VerifyArgs(const std::vector<std::string>& words) { return TArgs::Expecting(words, PasswordOptions, 1, 1); }

} // namespace

void CheckList(const std::vector<std::string>& words) { ListArgs(words); }
void CheckInfo(const std::vector<std::string>& words) { InfoArgs(words); }
void CheckVerify(const std::vector<std::string>& words) { VerifyArgs(words); }

int RunList(const std::vector<std::string>& words) {
    const TArgs args = ListArgs(words);
    const std::string& path = args.Positional()[0];
    if (!FileExists(path)) {
        Fail(path + ": no such archive");
        return ExitFailure;
    }
    // The index is read as it is printed, never held whole.
    TQrex archive;
    archive.SetFileName(path);
    archive.SetOpenMode(opReadOnly);
    if (!(args.Has("json") ? PrintJson(archive) : PrintTable(archive))) {
        std::fflush(stdout);
        Fail(ArchiveErrorText(archive, path));
        return ExitFailure;
    }
    return ExitOk;
}

int RunInfo(const std::vector<std::string>& words) {
    const TArgs args = InfoArgs(words);
    TQrex archive;
    const std::string& path = args.Positional()[0];
    if (!OpenArchive(archive, path, opReadOnly)) return ExitFailure;
    if (args.Positional().size() == 1) {
        std::int64_t orig = 0, phys = 0;
        int secure = 0;
        for (int i = 0; i < archive.RecordCount(); ++i) {
            orig += archive.RecordOrigSize(i);
            phys += archive.RecordPhysSize(i);
            secure += archive.RecordSecure(i) ? 1 : 0;
        }
        std::printf("Archive: %s\nRecords: %d (%d secure)\nData: %lld bytes\nOn disk: %lld bytes\n"
                    "Key table at: %d\n",
                    path.c_str(), archive.RecordCount(), secure, static_cast<long long>(orig),
                    static_cast<long long>(phys), archive.Header().TableOffset);
        return ExitOk;
    }
    const std::string& key = args.Positional()[1];
    if (!RecordsExist(archive, {key})) return ExitFailure;
    if (!LoadPassword(args, archive)) return ExitFailure;
    TRecordPreview preview;
    if (!preview.Load(archive, key)) {
        Fail("Failed reading record info. If the record is password-protected, make sure to give the password.");
        return ExitFailure;
    }
    for (const auto& line : preview.InfoLines) std::printf("%s\n", KeyToUtf8(line).c_str());
    return ExitOk;
}

int RunVerify(const std::vector<std::string>& words) {
    const TArgs args = VerifyArgs(words);
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0], opReadOnly) || !LoadPassword(args, archive)) return ExitFailure;
    // Records are checked on every processor; the bad ones are named in the archive's order.
    int bad = 0, good = 0;
    std::vector<std::pair<std::int32_t, std::string>> failures; // record offset, message
    std::mutex lock;
    TProgressLine progress;
    const int total = archive.RecordCount();
    const bool read = archive.ReadRecords(
        {},
        [&](const TRecordInfo& info, const TBlock* data) {
            const std::lock_guard guard(lock);
            progress.Show(static_cast<std::size_t>(good + bad + 1), static_cast<std::size_t>(total), info.Key);
            if (data) {
                ++good;
            } else {
                ++bad;
                failures.emplace_back(info.Offset, RecordErrorText(archive, info.Key, info.Secure));
            }
            return true;
        },
        std::max(1u, std::thread::hardware_concurrency()));
    progress.Done();
    if (!read) {
        Fail(ArchiveErrorText(archive, args.Positional()[0]));
        return ExitFailure;
    }
    std::sort(failures.begin(), failures.end());
    for (const auto& f : failures) Fail(f.second);
    std::printf("%d records verified, %d bad.\n", good + bad, bad);
    return bad ? ExitFailure : ExitOk;
}

}  // namespace vx
