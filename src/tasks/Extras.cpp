/*
 * Shared helpers for the archive tasks: display texts for record types, sizes and failures, file
 * and folder checks, and checking where an extracted record may be written. ReadFileData and
 * AddFileRecord open files with DenyWrite sharing and refuse anything above MaxRecordBytes before
 * they allocate or write, so both report the same error texts.
 */
#include "tasks/Extras.hpp"

#include "io/Streams.hpp"
#include "tasks/AssetInputs.hpp"

#include <sys/stat.h>


#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>

namespace vx {

std::string RecordTypeText(std::uint32_t type) {
    switch (type) {
    case rtNone: return "[none]";
    case rtImage: return "Image";
    case rtFile: return "File";
    case rtFont: return "Font";
    default: {
        char text[16];
        // An unknown code is shown as at least four hex digits in brackets: 42 gives "[002Ah]".
        std::snprintf(text, sizeof text, "[%04Xh]", type);
        return text;
    }
    }
}

const char* const ExtractFileFailedText = "Failed to extract the file. If the file is password-protected,\r\n"
                                          "make sure to set the required password in Security Settings.";

std::string OpenForWritingText(const std::string& path) {
    return "Failed to open file " + BareFileName(path) + " for writing.";
}

std::string WriteFailedText(const std::string& name) { return "Failed writing to Qrex: " + name + "!"; }

namespace {

// "#,#.#" with the locale's separators; grouping falls back to a comma.
std::string GroupedOneDecimal(double value) {
    const lconv* conv = std::localeconv();
    const std::string decimal = (conv && conv->decimal_point && *conv->decimal_point) ? conv->decimal_point : ".";
    const std::string thousands = (conv && conv->thousands_sep && *conv->thousands_sep) ? conv->thousands_sep : ",";
    // Rounds to tenths and drops a zero tenth. For 1234.56, tenths is 12346, the whole part "1234"
    // becomes "1,234", and ".6" is added.
    const long long tenths = std::llround(value * 10.0);
    std::string whole = std::to_string(tenths / 10);
    std::string grouped;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        // Puts a separator before each group of three digits, counting from the right.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += thousands;
        grouped += whole[i];
    }
    if (tenths % 10 != 0) grouped += decimal + std::to_string(tenths % 10);
    return grouped;
}

} // namespace

std::string SizeText(std::int32_t count) {
    // Below 1024, exact bytes are shown. 1536 gives "1.5 Kb", and 10485760 gives k = 10240, which
    // is at least 8192, so "10 Mb".
    if (count < 1024) return std::to_string(count) + " bytes";
    const double k = count / 1024.0;
    if (k < 8192) return GroupedOneDecimal(k) + " Kb";
    return GroupedOneDecimal(k / 1024.0) + " Mb";
}

std::int64_t FileSizeOf(const std::string& path) {
    auto file = TFileStream::Open(path, TFileAccess::Read, TFileShare::DenyNone);
    if (!file) return 0;
    // A negative size from the stream is reported as 0.
    return std::max<std::int64_t>(file->Size(), 0);
}

// Refuses a leading separator, a drive such as "C:", and any ".." part. "a/../b" is refused, while
// "a..b" is accepted. The key is appended directly, so `folder` must end with a separator for the
// result to lie inside it.
bool RecordOutputPath(const std::string& folder, const std::string& key, std::string& path) {
    // Both separators count, so that a key made on Windows cannot climb out either.
    if (key.empty() || key[0] == '/' || key[0] == '\\') return false;
    if (key.size() >= 2 && key[1] == ':') return false;
    std::size_t start = 0;
    while (start <= key.size()) {
        const std::size_t end = key.find_first_of("/\\", start);
        const std::string part = key.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    path = folder + key;
    return true;
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links; a missing path or one that is not a folder gives false.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string ReadFileData(const std::string& path, TBlock& data) {
    const std::string name = BareFileName(path);
    auto file = TFileStream::Open(path, TFileAccess::Read, TFileShare::DenyWrite);
    if (!file) return "Error opening " + name + "!";
    try {
        const std::int64_t size = file->Size();
        if (size < 0) return "Error reading " + name + "!";
        // The size is checked before allocating, so an oversized file costs no memory.
        if (size > MaxRecordBytes) return TooBigForRecordText(name, size);
        data = TBlock::Allocate(static_cast<std::int32_t>(size));
        if (file->Read(data.Data.get(), size) != size) return "Error reading " + name + "!";
    } catch (const std::bad_alloc&) {
        return "Error reading " + name + "!";
    }
    return {};
}

// Stores the record under the bare file name, so the folder is not kept. When the archive has an
// error text, it is added in parentheses.
std::string AddFileRecord(TQrex& archive, const std::string& path) {
    const std::string name = BareFileName(path);
    auto file = TFileStream::Open(path, TFileAccess::Read, TFileShare::DenyWrite);
    if (!file) return "Error opening " + name + "!";
    const std::int64_t size = file->Size();
    if (size < 0) return "Error reading " + name + "!";
    if (size > MaxRecordBytes) return TooBigForRecordText(name, size);
    // Read, compressed and written a piece at a time: a file of any size
    // takes a few megabytes.
    if (!archive.WriteRecordFrom(name, *file, size, rtFile, archive.NewRecordDate()))
        return WriteFailedText(name) + (archive.ErrorText().empty() ? "" : " (" + archive.ErrorText() + ")");
    return {};
}

}  // namespace vx
