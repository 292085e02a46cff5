// Commands that read records out: extract, cat.
#include "tasks/Extras.hpp"
#include "tasks/RecordExtract.hpp"
#include "cli/Commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vx {

int RunExtract(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    specs.push_back({"directory", 'C', true});
    const TArgs args(words, specs);
    args.ExpectPositional(1, SIZE_MAX);
    const std::string& path = args.Positional()[0];
    TQrex archive;
    if (!OpenArchive(archive, path, opReadOnly) || !LoadPassword(args, archive)) return ExitFailure;
    std::string folder = FolderOf(path);
    if (args.Has("directory")) {
        folder = args.Value("directory");
        if (!folder.empty() && folder.back() != '/') folder += '/';
    }
    const std::vector<std::string> keys(args.Positional().begin() + 1, args.Positional().end());
    if (!RecordsExist(archive, keys)) return ExitFailure;

    // Records are read and written on every processor; messages come out in
    // the archive's order at the end.
    std::mutex lock;
    std::atomic<std::size_t> done{0};
    std::atomic<int> failures{0};
    std::vector<std::pair<std::int32_t, std::string>> messages; // record offset, text
    const std::size_t total = keys.empty() ? static_cast<std::size_t>(archive.RecordCount()) : keys.size();
    TProgressLine progress;
    const auto note = [&](const TRecordInfo& info, std::string text) {
        const std::lock_guard guard(lock);
        messages.emplace_back(info.Offset, std::move(text));
    };
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const bool read = archive.ReadRecords(
        keys,
        [&](const TRecordInfo& info, const TBlock* data) {
            {
                const std::lock_guard guard(lock);
                progress.Show(++done, total, info.Key);
            }
            const TExtractResult result = ExtractRecordData(folder, info.Key, info.DataType, data);
            const bool image = info.DataType == rtImage;
            const std::string key = KeyToUtf8(info.Key);
            switch (result.Outcome) {
            case TExtractOutcome::Written: return true;
            case TExtractOutcome::Skipped: note(info, "Skipping " + key + "..."); return true;
            case TExtractOutcome::Refused: note(info, "qrex: " + result.Error); break;
            case TExtractOutcome::Unreadable:
                note(info, "qrex: " + key + (image ? ": Failed to extract the image." : ": Failed to extract the file.") +
                               " If it is password-protected, make sure to give the password.");
                break;
            case TExtractOutcome::Failed: note(info, "qrex: " + (image ? key + ": " : std::string()) + result.Error); break;
            }
            ++failures;
            return true;
        },
        threads);
    progress.Done();
    if (!read) {
        Fail(path + ": " + archive.ErrorText());
        return ExitFailure;
    }
    std::sort(messages.begin(), messages.end());
    for (const auto& [offset, text] : messages) std::fprintf(stderr, "%s\n", text.c_str());
    const int count = static_cast<int>(done.load());
    std::printf("Extracted %d item(s).\n", count);
    return failures ? ExitFailure : ExitOk;
}

int RunCat(const std::vector<std::string>& words) {
    const TArgs args(words, PasswordOptions);
    args.ExpectPositional(2, 2);
    const std::string& key = args.Positional()[1];
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0], opReadOnly) || !LoadPassword(args, archive))
        return ExitFailure;
    if (!RecordsExist(archive, {key})) return ExitFailure;
    TBlock data;
    if (!archive.ReadRecord(key, data)) {
        Fail(archive.ErrorCode() == TQrexError::WrongPassword && !archive.HasKey()
                 ? archive.ErrorText() + " (give the password)"
                 : archive.ErrorText());
        return ExitFailure;
    }
    for (std::int64_t done = 0; done < data.Size;) {
        const ssize_t n =
            ::write(STDOUT_FILENO, data.Data.get() + done, static_cast<std::size_t>(data.Size - done));
        if (n <= 0) {
            Fail("cannot write to standard output");
            return ExitFailure;
        }
        done += n;
    }
    return ExitOk;
}

}  // namespace vx
