// Commands that write: create, add, remove, rename, swap, sort.
#include "tasks/Extras.hpp"
#include "cli/Commands.hpp"

#include <cstdio>
#include <thread>

namespace vx {

int RunCreate(const std::vector<std::string>& words) {
    const TArgs args(words, {{"force", 'f', false}});
    args.ExpectPositional(1, 1);
    const std::string& path = args.Positional()[0];
    if (FileExists(path) && !args.Has("force")) {
        Fail(path + " already exists (--force replaces it with an empty archive)");
        return ExitFailure;
    }
    TQrex archive;
    archive.SetFileName(path);
    archive.SetOpenMode(opOverwrite);
    if (!archive.Open()) {
        Fail("cannot create " + path + ": " + archive.ErrorText());
        return ExitFailure;
    }
    return ExitOk;
}

namespace {

// file, image, font or a number 0 to 65535.
std::uint16_t ParseRecordType(const std::string& text) {
    const std::pair<const char*, TRecordTypeCode> names[] = {{"file", rtFile}, {"image", rtImage}, {"font", rtFont}};
    for (const auto& [name, code] : names)
        if (text == name) return code;
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<std::uint16_t>(ParseNumber(text, "--type", 0, 0xFFFF));
    throw TUsageError("--type takes file, image, font or a number 0 to 65535, not '" + text + "'");
}

} // namespace

int RunAdd(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    specs.push_back({"jobs", 'j', true});
    specs.push_back({"type", 0, true});
    const TArgs args(words, specs);
    args.ExpectPositional(2, SIZE_MAX);
    const std::string& path = args.Positional()[0];
    TQrex archive;
    // The password first: a refused one must not leave a new archive behind.
    if (!LoadPassword(args, archive)) return ExitFailure;
    archive.SetFileName(path);
    archive.SetOpenMode(opUpdate);
    // A missing archive is created, as the manager's Open does.
    if (!archive.Open()) {
        Fail(path + ": " + archive.ErrorText());
        return ExitFailure;
    }

    TAddFilesOptions options;
    if (args.Has("type")) options.Type = ParseRecordType(args.Value("type"));
    if (args.Has("jobs")) {
        const std::int32_t jobs = ParseIndex(args.Value("jobs"), "--jobs");
        if (jobs < 1) throw TUsageError("--jobs must be 1 or more");
        options.Threads = static_cast<unsigned>(jobs);
    }
    TProgressLine progress;
    options.Progress = [&](std::size_t done, std::size_t total, const std::string& name) {
        progress.Show(done, total, name);
    };
    const std::vector<std::string> files(args.Positional().begin() + 1, args.Positional().end());
    const TAddFilesResult result = AddFileRecords(archive, files, options);
    progress.Done();
    if (!result.Error.empty()) Fail(result.Error, archive);
    std::printf("%zu files added.\n", result.Added);
    return result.Error.empty() ? ExitOk : ExitFailure;
}

int RunRemove(const std::vector<std::string>& words) {
    const TArgs args(words, {});
    args.ExpectPositional(2, SIZE_MAX);
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0])) return ExitFailure;
    const std::vector<std::string> keys(args.Positional().begin() + 1, args.Positional().end());
    if (!RecordsExist(archive, keys, "; nothing removed")) return ExitFailure;
    if (!archive.RemoveRecords(keys)) {
        for (const auto& key : keys) {
            if (archive.FindRecord(key) < 0) { // removed by another program meanwhile
                Fail("no record with the key " + key + "; nothing removed");
                return ExitFailure;
            }
        }
        Fail("cannot remove the records; the archive is unchanged", archive);
        return ExitFailure;
    }
    return ExitOk;
}

int RunRename(const std::vector<std::string>& words) {
    const TArgs args(words, {});
    args.ExpectPositional(3, 3);
    const std::string& oldKey = args.Positional()[1];
    const std::string& newKey = args.Positional()[2];
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0])) return ExitFailure;
    if (!RecordsExist(archive, {oldKey})) return ExitFailure;
    if (newKey == oldKey) return ExitOk;
    if (archive.FindRecord(newKey) >= 0) {
        Fail("This record key is already in use.");
        return ExitFailure;
    }
    if (!archive.RenameRecord(oldKey, newKey)) {
        // The index was read again under the lock: another program may have
        // removed the record or taken the new key in the meantime.
        if (archive.FindRecord(oldKey) < 0)
            Fail("no record with the key " + oldKey);
        else if (archive.FindRecord(newKey) >= 0)
            Fail("This record key is already in use.");
        else
            Fail("Failed to change the record's key.", archive);
        return ExitFailure;
    }
    return ExitOk;
}

int RunSwap(const std::vector<std::string>& words) {
    const TArgs args(words, {});
    args.ExpectPositional(3, 3);
    const std::int32_t a = ParseIndex(args.Positional()[1], "I");
    const std::int32_t b = ParseIndex(args.Positional()[2], "J");
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0])) return ExitFailure;
    if (a >= archive.RecordCount() || b >= archive.RecordCount()) {
        Fail("the archive has " + std::to_string(archive.RecordCount()) + " records, numbered from 0");
        return ExitFailure;
    }
    if (!archive.SwapRecords(a, b)) {
        Fail("cannot swap the records", archive);
        return ExitFailure;
    }
    return ExitOk;
}

int RunSort(const std::vector<std::string>& words) {
    const TArgs args(words, {});
    args.ExpectPositional(1, 1);
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0])) return ExitFailure;
    if (!archive.SortRecords()) {
        Fail("Failed sorting Archive records.", archive);
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace vx
