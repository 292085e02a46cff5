// Commands that look at an archive: info, verify (list has its own file).
#include "tasks/Extras.hpp"
#include "tasks/RecordPreview.hpp"
#include "cli/Commands.hpp"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <thread>
#include <iostream>

namespace vx {

namespace {

// info takes the archive and an optional record key. verify takes the archive alone.
TArgs InfoArgs(const std::vector<std::string>& words) { return TArgs::Expecting(words, PasswordOptions, 1, 2); }
TArgs VerifyArgs(const std::vector<std::string>& words) { return TArgs::Expecting(words, PasswordOptions, 1, 1); }

} // namespace

void CheckInfo(const std::vector<std::string>& words) { InfoArgs(words); }
void CheckVerify(const std::vector<std::string>& words) { VerifyArgs(words); }

int RunInfo(const std::vector<std::string>& words) {
    const TArgs args = InfoArgs(words);
    TQrex archive;
    const std::string& path = args.Positional()[0];
    if (!OpenArchive(archive, path, opReadOnly)) return ExitFailure;
    // With only the path, totals are summed in 64 bits over every record: original sizes, sizes on
    // disk and secure records.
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
    // The key is checked before the password is loaded. The password matters only for the record's
    // details.
    if (!RecordsExist(archive, {key})) return ExitFailure;
    if (!LoadPassword(args, archive)) return ExitFailure;
    TRecordPreview preview;
    if (!preview.Load(archive, key)) {
        Fail("Failed reading record info. If the record is password-protected, make sure to give the password.");
        return ExitFailure;
    }
    // Each info line goes through KeyToUtf8 before it is printed.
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
    // The callback may run on several threads, so all shared counters, the failure list and the
    // progress line are updated under the lock.
    const bool read = archive.ReadRecords(
        {},
        [&](const TRecordInfo& info, const TBlock* data) {
            const std::lock_guard guard(lock);
            // good + bad + 1 counts this record as done.
            progress.Show(static_cast<std::size_t>(good + bad + 1), static_cast<std::size_t>(total), info.Key);
            // A null block marks a record that could not be read. Its message is kept with the
            // record's offset, for sorting.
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
    // Sorting by offset names the bad records in the archive's order, whatever order the threads
    // finished in.
    std::sort(failures.begin(), failures.end());
    for (const auto& f : failures) Fail(f.second);
    std::printf("%d records verified, %d bad.\n", good + bad, bad);
    // Any bad record makes the exit a failure, even though every record was read.
    return bad ? ExitFailure : ExitOk;
}

}  // namespace vx
