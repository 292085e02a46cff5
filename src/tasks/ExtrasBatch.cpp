// Adding many files: read and compressed in parallel, stored in order.
#include "tasks/Extras.hpp"

#include "io/ParallelFor.hpp"
#include "tasks/AssetInputs.hpp"
#include "tasks/RecordPreview.hpp"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>

namespace vx {

namespace {

// One file of a batch. Input points into the caller's inputs, which must outlive the batch. Record
// and Error are filled by the single worker that takes the job.
struct TFileJob {
    const TFileInput* Input = nullptr;
    TPreparedRecord Record;
    std::string Error;
};

// Uses bytes the input already holds, or else reads the file. PayloadError checks that the bytes
// suit the record type before the archive prepares the record. Payload errors are prefixed with
// the key.
std::string PrepareFile(const TQrex& archive, double date, std::uint16_t type, TFileJob& job) {
    const TFileInput& input = *job.Input;
    TBlock read;
    const TBlock* data = input.Bytes.get();
    if (!data) {
        if (std::string error = ReadFileData(input.Path, read); !error.empty()) return error;
        data = &read;
    }
    if (std::string error = PayloadError(type, data->Data.get(), data->Size); !error.empty())
        return input.Key + ": " + error;
    if (!archive.PrepareRecord(input.Key, data->Data.get(), data->Size, type, date, job.Record))
        return WriteFailedText(input.Key);
    return {};
}

// Prepares every job of a batch on `threads` workers, the largest files
// first so that one big file does not finish last on a lone core.
void PrepareBatch(const TQrex& archive, double date, std::uint16_t type, std::vector<TFileJob>& jobs, unsigned threads,
                  const std::function<void(const std::string&)>& onDone) {
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    // The order only schedules the work; flush stores the records in the jobs' own order.
    // stable_sort keeps files of equal size in input order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return jobs[a].Input->Size > jobs[b].Input->Size; });
    std::mutex progressLock;
    ParallelFor(order.size(), threads, [&](std::size_t i) {
        TFileJob& job = jobs[order[i]];
        job.Error = PrepareFile(archive, date, type, job);
        // The lock lets the progress callback and its counter run one call at a time.
        const std::lock_guard lock(progressLock);
        onDone(job.Input->Path);
        return true;
    });
}

} // namespace

TAddFilesResult AddFileRecords(TQrex& archive, const std::vector<std::string>& paths,
                               const TAddFilesOptions& options) {
    std::vector<TFileInput> inputs;
    inputs.reserve(paths.size());
    // FileSizeOf gives 0 for a file that cannot be opened, so such a file is counted as skipped,
    // like an empty one.
    for (const auto& path : paths) inputs.push_back(TFileInput{path, BareFileName(path), FileSizeOf(path), nullptr});
    return AddFileRecords(archive, inputs, options);
}

TAddFilesResult AddFileRecords(TQrex& archive, const std::vector<TFileInput>& inputs,
                               const TAddFilesOptions& options) {
    TAddFilesResult result;
    const unsigned threads = options.Threads ? options.Threads : std::max(1u, std::thread::hardware_concurrency());
    // One date for the whole call: the records of one add are made at once.
    const double date = archive.NewRecordDate();
    std::vector<TFileJob> pending;
    std::size_t done = 0;
    // Counts skipped, streamed and prepared files alike, so `done` reaches inputs.size() when
    // every file succeeds.
    const auto report = [&](const std::string& path) {
        ++done;
        if (options.Progress) options.Progress(done, inputs.size(), BareFileName(path));
    };

    // Runs one batch; false when it stopped at a failed file.
    const auto flush = [&]() -> bool {
        if (pending.empty()) return true;
        PrepareBatch(archive, date, options.Type, pending, threads, report);
        std::vector<TPreparedRecord> ready;
        std::string error;
        for (auto& job : pending) {
            if (!job.Error.empty()) {
                error = job.Error;
                break;
            }
            ready.push_back(std::move(job.Record));
        }
        // Copied before the clear because pending.front() is gone afterwards.
        const std::string firstKey = pending.front().Input->Key;
        pending.clear();
        if (!ready.empty() && !archive.WriteRecords(ready)) {
            result.Error = WriteFailedText(firstKey);
            return false;
        }
        result.Added += ready.size();
        // The first job's error, if any, is reported after the records before it are stored.
        result.Error = error;
        return error.empty();
    };

    std::int64_t batchBytes = 0;
    for (const auto& input : inputs) {
        const std::int64_t size = input.Size;
        if (size > MaxRecordBytes) {
            // Never skipped as if it were empty: the files before it are stored, then it fails.
            if (!flush()) return result;
            result.Error = TooBigForRecordText(input.Path, size);
            return result;
        }
        if (size <= 0) {
            ++result.Skipped;
            report(input.Path);
            continue;
        }
        // Only plain file records read from disk are streamed; image and font payloads always go
        // through PayloadError in a batch. Flushing first keeps the records in input order.
        if (!input.Bytes && options.Type == rtFile && size >= options.StreamFromBytes) {
            // A big file is streamed into place on its own, in its turn.
            if (!flush()) return result;
            batchBytes = 0;
            auto file = TFileStream::Open(input.Path, TFileAccess::Read, TFileShare::DenyWrite);
            if (!file) {
                result.Error = "Error opening " + BareFileName(input.Path) + "!";
                return result;
            }
            const bool written = archive.WriteRecordFrom(input.Key, *file, size, options.Type, date);
            // Reported before the outcome is checked, so progress counts the file either way.
            report(input.Path);
            if (!written) {
                result.Error = WriteFailedText(input.Key);
                return result;
            }
            ++result.Added;
            continue;
        }
        // A batch closes when the next file would pass BatchBytes. With 256 MiB, 200 MiB pending
        // and a 100 MiB file, the pending files are flushed first. A lone file larger than
        // BatchBytes still forms its own batch.
        if (batchBytes + size > options.BatchBytes && !pending.empty()) {
            if (!flush()) return result;
            batchBytes = 0;
        }
        pending.push_back(TFileJob{&input, {}, {}});
        batchBytes += size;
    }
    // The outcome of the last batch reaches the caller through result.Error.
    flush();
    return result;
}

}  // namespace vx
