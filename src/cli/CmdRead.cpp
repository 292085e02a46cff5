// Commands that read records out: extract, cat.
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "tasks/RecordExtract.hpp"
#include "cli/Commands.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace vx {

namespace {

// The folder the user named for -C, with its parents; links on the way are
// the user's own and are followed.
bool MakeFolderPath(const std::string& folder) {
    // Makes each prefix of the path in turn. For "out/x/y" it runs mkdir on "out", then "out/x",
    // then "out/x/y". The search starts at index 1, so the leading '/' of an absolute path never
    // yields an empty prefix. EEXIST is accepted at every step.
    for (std::size_t at = folder.find('/', 1);; at = folder.find('/', at + 1)) {
        const std::string part = folder.substr(0, at);
        if (!part.empty() && ::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        if (at == std::string::npos) break;
    }
    // EEXIST is also returned when a plain file has that name, so the final FolderExists is what
    // confirms that a folder now stands at the path.
    return FolderExists(folder);
}

// The words and the keys they name: all records when none.
std::pair<TArgs, std::vector<std::string>> ParseExtract(const std::vector<std::string>& words) {
    // The option specs are a copy of PasswordOptions with the extract options added. The bounds 1
    // and SIZE_MAX let the archive path be followed by any number of key words.
    auto specs = PasswordOptions;
    specs.insert(specs.end(), {{"directory", 'C', true}, {"mkdir", 0, false}, {"key-base64", 0, true}});
    TArgs args = TArgs::Expecting(words, specs, 1, SIZE_MAX);
    // This is a usage error in the parser, so CheckExtract rejects --mkdir without -C before
    // anything is opened.
    if (args.Has("mkdir") && !args.Has("directory")) throw TUsageError("--mkdir makes the folder of -C DIR");
    std::vector<std::string> keys = KeysOf(args, 1);
    return {std::move(args), std::move(keys)};
}

// The words and the one key.
std::pair<TArgs, std::string> ParseCat(const std::vector<std::string>& words) {
    auto specs = PasswordOptions;
    specs.push_back({"key-base64", 0, true});
    TArgs args = TArgs::Expecting(words, specs, 1, 2);
    const std::vector<std::string> keys = KeysOf(args, 1);
    // The size check rejects both no key at all and two keys, for example a positional key
    // together with --key-base64.
    if (keys.size() != 1) throw TUsageError("cat takes one key");
    return {std::move(args), keys[0]};
}

} // namespace

// The parsed result is discarded: only the thrown TUsageError matters here.
void CheckExtract(const std::vector<std::string>& words) { ParseExtract(words); }
void CheckCat(const std::vector<std::string>& words) { ParseCat(words); }

int RunExtract(const std::vector<std::string>& words) {
    const auto parsed = ParseExtract(words);
    const TArgs& args = parsed.first;
    const std::vector<std::string>& keys = parsed.second;
    const std::string& path = args.Positional()[0];
    TQrex archive;
    // The password is loaded only after the archive has opened read-only. The || stops at the
    // first failure.
    if (!OpenArchive(archive, path, opReadOnly) || !LoadPassword(args, archive)) return ExitFailure;
    // Every named key is checked before any record is read or written.
    if (!RecordsExist(archive, keys)) return ExitFailure;
    // Without -C, the output goes to the folder that FolderOf gives for the archive path.
    std::string folder = FolderOf(path);
    if (args.Has("directory")) {
        folder = args.Value("directory");
        // This check runs only here, after the archive has been opened.
        if (folder.empty()) throw TUsageError("-C needs a folder");
        if (!FolderExists(folder)) {
            if (!args.Has("mkdir")) {
                Fail(folder + ": no such folder (--mkdir makes it)");
                return ExitFailure;
            }
            if (!MakeFolderPath(folder)) {
                Fail(folder + ": the folder cannot be made");
                return ExitFailure;
            }
        }
        // The -C folder is given a trailing '/' before it is passed to ExtractRecordData. For
        // example, "out" becomes "out/".
        if (folder.back() != '/') folder += '/';
    }

    // Records are read and written on every processor; messages come out in
    // the archive's order at the end.
    std::mutex lock;
    // These counters are atomic because the ReadRecords callback runs on several threads at once.
    std::atomic<std::size_t> done{0}, extracted{0}, failed{0}, skipped{0};
    std::vector<std::pair<std::int32_t, std::string>> messages; // record offset, text
    // With no keys, every record is counted. This total feeds both the progress line and the
    // summary.
    const std::size_t total = keys.empty() ? static_cast<std::size_t>(archive.RecordCount()) : keys.size();
    TProgressLine progress;
    // The messages vector is shared by all threads, so each append takes the lock. The record
    // offset is stored so the messages can be put back in archive order later.
    const auto note = [&](const TRecordInfo& info, std::string text) {
        const std::lock_guard guard(lock);
        messages.emplace_back(info.Offset, std::move(text));
    };
    // The "qrex: " prefix marks a failure for the printing loop, which always sends such lines to
    // stderr.
    const auto failure = [&](const TRecordInfo& info, const std::string& text) {
        ++failed;
        note(info, "qrex: " + text);
    };
    TExtractOptions options;
    options.AnyImageFormat = true;
    // hardware_concurrency may return 0, so at least one thread is used.
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const bool read = archive.ReadRecords(
        keys,
        [&](const TRecordInfo& info, const TBlock* data) {
            {
                // The lock keeps the increment and Show together. This way the progress line is
                // redrawn by one thread at a time, with counts in order.
                const std::lock_guard guard(lock);
                progress.Show(++done, total, info.Key);
            }
            const TExtractResult result = ExtractRecordData(folder, info.Key, info.DataType, data, options);
            const std::string key = KeyToUtf8(info.Key);
            switch (result.Outcome) {
            case TExtractOutcome::Written:
                ++extracted;
                // An image record is reported under the PNG name from ImageOutputPath, and any
                // other record under its key.
                note(info, "extracted " + (info.DataType == rtImage ? KeyToUtf8(ImageOutputPath(info.Key)) : key));
                break;
            case TExtractOutcome::Skipped:
                ++skipped;
                note(info, "Skipping " + key + "...");
                break;
            case TExtractOutcome::Refused: failure(info, key + ": " + result.Error); break;
            // For an unreadable record, the archive supplies the text, told whether the record is
            // secure.
            case TExtractOutcome::Unreadable: failure(info, RecordErrorText(archive, info.Key, info.Secure)); break;
            case TExtractOutcome::Failed: failure(info, key + ": " + result.Error); break;
            }
            return true;
        },
        threads);
    progress.Done();
    // When ReadRecords fails, only the archive error is printed. The collected messages are
    // dropped.
    if (!read) {
        Fail(ArchiveErrorText(archive, path));
        return ExitFailure;
    }
    // The pairs sort by offset first, which puts the messages in the archive's record order
    // whatever thread wrote them.
    std::sort(messages.begin(), messages.end());
    for (const auto& [offset, text] : messages) {
        // Failures always print, "extracted" lines go through Detail, and the other lines, such as
        // skips, print unless Quiet.
        if (text.starts_with("qrex: ")) std::fprintf(stderr, "%s\n", text.c_str());
        else if (text.starts_with("extracted ")) Detail(text);
        else if (!Quiet()) std::fprintf(stderr, "%s\n", text.c_str());
    }
    std::string summary = "Extracted " + std::to_string(extracted.load()) + " of " + std::to_string(total) + " records";
    if (failed) summary += "; " + std::to_string(failed.load()) + " failed";
    if (skipped) summary += "; " + std::to_string(skipped.load()) + " skipped (fonts are not extracted)";
    Say(summary + ".");
    // One failed record makes the exit status a failure, even when the other records were written.
    return failed ? ExitFailure : ExitOk;
}

int RunCat(const std::vector<std::string>& words) {
    const auto parsed = ParseCat(words);
    const TArgs& args = parsed.first;
    const std::string& key = parsed.second;
    const std::string& path = args.Positional()[0];
    // ReadRecord finds the key in the key table and reads that one record:
    // the whole index is never read.
    TQrex archive;
    if (!NameArchive(archive, path, opReadOnly)) return ExitFailure;
    if (!LoadPassword(args, archive)) return ExitFailure;
    TBlock data;
    // A missing key, a wrong password and any other archive error each get their own message.
    if (!archive.ReadRecord(key, data)) {
        switch (archive.ErrorCode()) {
        case TQrexError::NoRecord: Fail("no record with the key " + KeyToUtf8(key)); break;
        case TQrexError::WrongPassword: Fail(RecordErrorText(archive, key, true)); break;
        default: Fail(ArchiveErrorText(archive, path)); break;
        }
        return ExitFailure;
    }
    // A short write continues from where it stopped. A return of -1 or 0 ends the command with a
    // failure. An empty record writes nothing and succeeds.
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
