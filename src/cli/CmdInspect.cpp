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

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string Hex(const std::uint8_t* bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

std::string Padded(const std::string& text, std::size_t width, bool right = false) {
    if (text.size() >= width) return text;
    const std::string pad(width - text.size(), ' ');
    return right ? pad + text : text + pad;
}

void PrintTable(const TQrex& archive) {
    std::size_t keyWidth = 14; // "Key Identifier"
    for (int i = 0; i < archive.RecordCount(); ++i)
        keyWidth = std::max(keyWidth, KeyToUtf8(archive.RecordKey(i)).size());
    std::string out;
    out += Padded("Key Identifier", keyWidth) + "  " + Padded("Type", 8) + "  " + Padded("Date and Time", 17) + "  " +
           Padded("Size", 11, true) + "  " + Padded("On Disk", 11, true) + "  Secure\n";
    for (int i = 0; i < archive.RecordCount(); ++i) {
        out += Padded(KeyToUtf8(archive.RecordKey(i)), keyWidth) + "  " + Padded(RecordTypeText(archive.RecordType(i)), 8) +
               "  " + Padded(DateTimeText(archive.RecordDate(i)), 17) + "  " +
               Padded(SizeText(archive.RecordOrigSize(i)), 11, true) + "  " +
               Padded(SizeText(archive.RecordPhysSize(i)), 11, true) + "  " + (archive.RecordSecure(i) ? "yes" : "no") +
               "\n";
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

void PrintJson(const TQrex& archive) {
    std::string out = "[";
    for (int i = 0; i < archive.RecordCount(); ++i) {
        const TRecordInfo& r = *archive.RecordInfo(i);
        out += i ? ",\n  {" : "\n  {";
        out += "\"key\": " + JsonString(KeyToUtf8(r.Key));
        // A key that is not UTF-8 shows as Latin-1 above; its own bytes
        // come along so that cat, extract and remove can name it again.
        if (KeyToUtf8(r.Key) != r.Key)
            out += ", \"key_base64\": " +
                   JsonString(Base64EncodeString(reinterpret_cast<const std::uint8_t*>(r.Key.data()),
                                                 static_cast<int>(r.Key.size())));
        out += ", \"type\": " + std::to_string(r.DataType);
        out += ", \"type_text\": " + JsonString(RecordTypeText(r.DataType));
        out += ", \"date\": " + JsonString(DateTimeIsoWithOffset(r.DateTime));
        out += ", \"orig_size\": " + std::to_string(r.OrigSize);
        out += ", \"phys_size\": " + std::to_string(r.PhysSize);
        out += std::string(", \"secure\": ") + (r.Secure ? "true" : "false");
        out += ", \"md5\": " + JsonString(Hex(r.Checksum, 16)) + "}";
    }
    out += archive.RecordCount() ? "\n]\n" : "]\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
}

} // namespace

int RunList(const std::vector<std::string>& words) {
    const TArgs args(words, {{"json", 0, false}});
    args.ExpectPositional(1, 1);
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0], opReadOnly)) return ExitFailure;
    if (args.Has("json"))
        PrintJson(archive);
    else
        PrintTable(archive);
    return ExitOk;
}

int RunInfo(const std::vector<std::string>& words) {
    const TArgs args(words, PasswordOptions);
    args.ExpectPositional(1, 2);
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
    const TArgs args(words, PasswordOptions);
    args.ExpectPositional(1, 1);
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
