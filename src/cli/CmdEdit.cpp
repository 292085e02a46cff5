// Commands that write: create, add, remove, rename, swap, sort.
#include "tasks/AssetInputs.hpp"
#include "tasks/Extras.hpp"
#include "cli/Commands.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vx {

namespace {

// create accepts one positional word, the archive path, and a --force flag that takes no value.
// CheckCreate and RunCreate share this parse, so a check and a run refuse the same words.
TArgs CreateArgs(const std::vector<std::string>& words) { return TArgs::Expecting(words, {{"force", 'f', false}}, 1, 1); }

} // namespace

// Only parses. The TArgs result is dropped, so a bad command line can only surface here as a
// thrown usage error.
void CheckCreate(const std::vector<std::string>& words) { CreateArgs(words); }

int RunCreate(const std::vector<std::string>& words) {
    const TArgs args = CreateArgs(words);
    const std::string& path = args.Positional()[0];
    // Without --force an existing file is left as it is. With --force, the opOverwrite open below
    // replaces it with an empty archive, as the message says.
    if (FileExists(path) && !args.Has("force")) {
        Fail(path + " already exists (--force replaces it with an empty archive)");
        return ExitFailure;
    }
    TQrex archive;
    archive.SetFileName(path);
    // opOverwrite makes the open start a fresh archive, whether or not the file was there.
    archive.SetOpenMode(opOverwrite);
    if (!archive.Open()) {
        Fail("cannot create " + path + ": " + archive.ErrorText());
        return ExitFailure;
    }
    // Success needs only the open. No record is written here.
    return ExitOk;
}

namespace {

// Standard input whole, as one record: less than 2 GiB, else an error.
std::string ReadStandardInput(TBlock& data) {
    // Input is gathered in 64 KiB reads (1 << 16 = 65536 bytes) into a growing vector until read
    // returns 0 at end of input.
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is tried again rather than treated as a failure.
            if (errno == EINTR) continue;
            return "standard input cannot be read";
        }
        // The limit is tested before appending, so the vector never holds more than
        // MaxRecordBytes. For example, with 100 bytes held and a full chunk read, 65636 is
        // compared with the limit.
        if (static_cast<std::int64_t>(bytes.size()) + n > MaxRecordBytes)
            return "standard input is too big; a record holds less than 2 GiB";
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    // The narrowing to std::int32_t relies on the MaxRecordBytes cap above. Empty input gives a
    // block of size 0, and the copy is skipped.
    data = TBlock::Allocate(static_cast<std::int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(data.Data.get(), bytes.data(), bytes.size());
    // An empty string means success. Callers test it with error.empty().
    return {};
}

// file, image, font or a number 0 to 65535.
std::uint16_t ParseRecordType(const std::string& text) {
    // The three names are matched exactly, and case matters, before the text is tried as a number.
    const std::pair<const char*, TRecordTypeCode> names[] = {{"file", rtFile}, {"image", rtImage}, {"font", rtFont}};
    for (const auto& [name, code] : names)
        if (text == name) return code;
    // Only text made of digits alone reaches ParseNumber, so "-1" or "0x10" fall through to the
    // usage error. ParseNumber is given the bounds 0 and 0xFFFF for the value.
    if (!text.empty() && text.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<std::uint16_t>(ParseNumber(text, "--type", 0, 0xFFFF));
    throw TUsageError("--type takes file, image, font or a number 0 to 65535, not '" + text + "'");
}

TKeyStyle KeyStyleOf(const TArgs& args) {
    // Without --keys the default style is used. With it, only the words name and relative are
    // accepted.
    if (!args.Has("keys")) return TKeyStyle::Default;
    const std::string style = args.Value("keys");
    if (style == "name") return TKeyStyle::Name;
    if (style == "relative") return TKeyStyle::Relative;
    throw TUsageError("--keys takes name or relative, not '" + style + "'");
}

} // namespace

// Defined outside the anonymous namespace, so other files can append these value-taking options to
// their own lists, as ParseAdd does.
const std::vector<TOptionSpec> TreeOptions = {
    {"include", 0, true}, {"exclude", 0, true}, {"jobs", 'j', true}};

TInputRules InputRulesOf(const TArgs& args, const std::string& archivePath) {
    TInputRules rules;
    rules.Include = args.Values("include");
    rules.Exclude = args.Values("exclude");
    // The archive's own path goes into SkipFile, for whatever walks the inputs under these rules.
    rules.SkipFile = archivePath;
    return rules;
}

TAddFilesOptions AddOptionsOf(const TArgs& args) {
    TAddFilesOptions options;
    if (args.Has("jobs")) {
        // A value below 1, such as --jobs 0, is refused. Without --jobs, options.Threads keeps its
        // default.
        const std::int32_t jobs = ParseIndex(args.Value("jobs"), "--jobs");
        if (jobs < 1) throw TUsageError("--jobs must be 1 or more");
        options.Threads = static_cast<unsigned>(jobs);
    }
    return options;
}

namespace {

// Everything RunAdd needs from the words, parsed once so that CheckAdd and RunAdd agree.
struct TAddRequest {
    TArgs Args;
    std::vector<std::string> Named; // the inputs
    TInputRules Rules;
    TAddFilesOptions Options;
    bool FromStdin = false;
};

TAddRequest ParseAdd(const std::vector<std::string>& words) {
    // add accepts the password options, the tree options, and its own --recursive, --keys, --key
    // and --type.
    auto specs = PasswordOptions;
    specs.insert(specs.end(), TreeOptions.begin(), TreeOptions.end());
    specs.insert(specs.end(), {{"recursive", 'r', false}, {"keys", 0, true}, {"key", 0, true}, {"type", 0, true}});
    // At least two positionals are needed, the archive and one input, with no upper limit.
    TAddRequest request{TArgs::Expecting(words, specs, 2, SIZE_MAX), {}, {}, {}, false};
    const TArgs& args = request.Args;
    request.Named.assign(args.Positional().begin() + 1, args.Positional().end());
    const std::vector<std::string>& named = request.Named;
    TInputRules& rules = request.Rules;
    rules = InputRulesOf(args, args.Positional()[0]);
    rules.Recursive = args.Has("recursive");
    rules.Keys = KeyStyleOf(args);
    // Value is read even when --key is absent. The checks below use Has to tell an absent --key
    // from an empty one.
    rules.Key = args.Value("key");
    if (args.Has("key") && rules.Key.empty()) throw TUsageError("--key needs a key that is not empty");
    // --key names a single input, so a command with two inputs and --key is refused.
    if (args.Has("key") && named.size() != 1) throw TUsageError("--key names the key of one input");
    // A "-" anywhere among the inputs means standard input. Since "-" needs --key and --key needs
    // exactly one input, "-" is then the only input.
    request.FromStdin = std::find(named.begin(), named.end(), "-") != named.end();
    if (request.FromStdin && !args.Has("key")) throw TUsageError("- (standard input) needs --key KEY");
    request.Options = AddOptionsOf(args);
    // --type is set after AddOptionsOf has built the options, so it only changes options.Type.
    if (args.Has("type")) request.Options.Type = ParseRecordType(args.Value("type"));
    return request;
}

} // namespace

void CheckAdd(const std::vector<std::string>& words) { ParseAdd(words); }

int RunAdd(const std::vector<std::string>& words) {
    TAddRequest request = ParseAdd(words);
    const TArgs& args = request.Args;
    const std::string& path = args.Positional()[0];
    const std::vector<std::string>& named = request.Named;
    const TInputRules& rules = request.Rules;
    const bool fromStdin = request.FromStdin;
    TAddFilesOptions& options = request.Options;

    // Every input is checked before the archive is touched: a failure adds nothing.
    std::vector<TFileInput> inputs;
    // Standard input becomes one in-memory input under the --key key. Its size is the block's
    // size, so empty input gives size 0.
    if (fromStdin) {
        auto data = std::make_shared<TBlock>();
        if (std::string error = ReadStandardInput(*data); !error.empty()) {
            Fail(error);
            return ExitFailure;
        }
        inputs.push_back(TFileInput{"-", rules.Key, data->Size, data});
    } else if (std::string error = CollectInputs(named, rules, inputs); !error.empty()) {
        Fail(error + "; nothing added");
        return ExitFailure;
    }

    TQrex archive;
    // On failure no message is printed here; only the exit code is returned.
    if (!PrepareWriter(args, archive, path)) return ExitFailure;
    // One change and done: the archive's index is never needed whole.
    archive.SetKeepIndex(false);
    // A missing archive is created, as the manager's Open does. An existing
    // one is only checked to be an archive here: its index is read once,
    // under the lock, when the records are written.
    if (!(FileExists(path) ? archive.ScanIndex([](const TRecordInfo&) { return false; }, false) : archive.Open())) {
        Fail(ArchiveErrorText(archive, path));
        return ExitFailure;
    }

    TProgressLine progress;
    // The callback captures progress by reference and is only called during AddFileRecords, while
    // progress is still in scope.
    options.Progress = [&](std::size_t done, std::size_t total, const std::string& name) {
        progress.Show(done, total, name);
    };
    const TAddFilesResult result = AddFileRecords(archive, inputs, options);
    progress.Done();
    // The first Added + Skipped inputs are reported in list order, and the bound on inputs.size()
    // keeps the index in range. For example, Added 3 and Skipped 1 with ten inputs lists the first
    // four. An input of size 0 reads as skipped, matching the skipped count.
    for (std::size_t i = 0; i < result.Added + result.Skipped && i < inputs.size(); ++i) {
        std::string line = inputs[i].Size == 0 ? "skipped (empty): " : "added: ";
        line += KeyToUtf8(inputs[i].Key);
        Detail(line);
    }
    // The summary is printed even after an error, so records already added are still counted. The
    // exit code carries the failure.
    if (!result.Error.empty()) Fail(result.Error, archive);
    char summary[96];
    // 96 bytes hold the longer format with two 20-digit numbers, about 73 characters. When Skipped
    // is 0, the shorter format leaves the second argument unused, which printf allows.
    std::snprintf(summary, sizeof summary, result.Skipped ? "%zu files added. %zu empty skipped." : "%zu files added.",
                  result.Added, result.Skipped);
    Say(summary);
    return result.Error.empty() ? ExitOk : ExitFailure;
}

namespace {

// The archive and the keys to remove.
std::pair<TArgs, std::vector<std::string>> ParseRemove(const std::vector<std::string>& words) {
    // At least the archive path is needed. KeysOf(args, 1) builds the key list from the second
    // positional on, and --key-base64 takes a value.
    TArgs args = TArgs::Expecting(words, {{"key-base64", 0, true}}, 1, SIZE_MAX);
    std::vector<std::string> keys = KeysOf(args, 1);
    // Bare "remove ARCHIVE" passes the positional count but yields no keys, so it is refused here.
    if (keys.empty()) throw TUsageError("missing arguments");
    return {std::move(args), std::move(keys)};
}

TArgs ParsePositionalOnly(const std::vector<std::string>& words, std::size_t count) {
    return TArgs::Expecting(words, {}, count, count);
}

// Records I and J, numbered from 0.
std::pair<std::int32_t, std::int32_t> SwappedIndices(const TArgs& args) {
    return {ParseIndex(args.Positional()[1], "I"), ParseIndex(args.Positional()[2], "J")};
}

} // namespace

void CheckRemove(const std::vector<std::string>& words) { ParseRemove(words); }
// rename takes the archive, the old key and the new key.
void CheckRename(const std::vector<std::string>& words) { ParsePositionalOnly(words, 3); }
// swap takes the archive and two record numbers, which are parsed too, so a bad number fails the
// check.
void CheckSwap(const std::vector<std::string>& words) { SwappedIndices(ParsePositionalOnly(words, 3)); }
// sort takes the archive path alone.
void CheckSort(const std::vector<std::string>& words) { ParsePositionalOnly(words, 1); }

int RunRemove(const std::vector<std::string>& words) {
    const auto [args, keys] = ParseRemove(words);
    const std::string& path = args.Positional()[0];
    // RemoveRecords reads the index once, under the lock, and checks every
    // key against it: nothing is removed unless all of them are there.
    TQrex archive;
    // The archive is opened for update. On failure no message is printed here.
    if (!NameArchive(archive, path, opUpdate)) return ExitFailure;
    archive.SetKeepIndex(false);
    if (!archive.RemoveRecords(keys)) {
        switch (archive.ErrorCode()) {
        // The keys are looked up one by one, and the first one FindRecord cannot find is named. If
        // all are found, the code falls through to the general message.
        case TQrexError::NoRecord:
            for (const auto& key : keys) {
                if (archive.FindRecord(key) < 0) {
                    Fail("no record with the key " + KeyToUtf8(key) + "; nothing removed");
                    return ExitFailure;
                }
            }
            break;
        case TQrexError::Missing:
        case TQrexError::Locked:
        case TQrexError::Damaged:
        // These codes concern the archive as a whole, so the message built from the path is used.
        case TQrexError::NotAnArchive: Fail(ArchiveErrorText(archive, path)); return ExitFailure;
        default: break;
        }
        Fail("cannot remove the records; the archive is unchanged", archive);
        return ExitFailure;
    }
    return ExitOk;
}

int RunRename(const std::vector<std::string>& words) {
    const TArgs args = ParsePositionalOnly(words, 3);
    const std::string& oldKey = args.Positional()[1];
    const std::string& newKey = args.Positional()[2];
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0])) return ExitFailure;
    // The old key must exist, so renaming a key to itself only succeeds when it does; then nothing
    // is written.
    if (!RecordsExist(archive, {oldKey})) return ExitFailure;
    if (newKey == oldKey) return ExitOk;
    // This first test uses the index read at open. RenameRecord may still refuse if another
    // program takes the key before the write.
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
    const TArgs args = ParsePositionalOnly(words, 3);
    const auto [a, b] = SwappedIndices(args);
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0])) return ExitFailure;
    // Only the upper bound is tested here. With 5 records, numbers 0 to 4 are valid, and 5 gets
    // "the archive has 5 records, numbered from 0".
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
    const TArgs args = ParsePositionalOnly(words, 1);
    TQrex archive;
    if (!OpenArchive(archive, args.Positional()[0])) return ExitFailure;
    // The whole reorder is left to SortRecords. On failure the archive's own error is added to the
    // message.
    if (!archive.SortRecords()) {
        Fail("Failed sorting Archive records.", archive);
        return ExitFailure;
    }
    return ExitOk;
}

}  // namespace vx
