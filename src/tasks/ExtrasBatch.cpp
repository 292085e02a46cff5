// Adding many files: read and compressed in parallel, stored in order.
#include "tasks/Extras.hpp"

#include "io/DateTime.hpp"
#include "io/ParallelFor.hpp"
#include "tasks/RecordPreview.hpp"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <thread>

namespace vx {

namespace {

struct TFileJob {
    std::string Path;
    std::int64_t Size = 0;
    TPreparedRecord Record;
    std::string Error;
};

std::string PrepareFile(const TQrex& archive, TFileJob& job, std::uint16_t type) {
    TBlock data;
    if (std::string error = ReadFileData(job.Path, data); !error.empty()) return error;
    const std::string name = BareFileName(job.Path);
    if (std::string error = PayloadError(type, data.Data.get(), data.Size); !error.empty()) return name + ": " + error;
    if (!archive.PrepareRecord(name, data.Data.get(), data.Size, type, DateTimeNow(), job.Record))
        return WriteFailedText(name);
    return {};
}

// Prepares every job of a batch on `threads` workers, the largest files
// first so that one big file does not finish last on a lone core.
void PrepareBatch(const TQrex& archive, std::vector<TFileJob>& jobs, unsigned threads, std::uint16_t type,
                  const std::function<void(const std::string&)>& onDone) {
    std::vector<std::size_t> order(jobs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return jobs[a].Size > jobs[b].Size; });
    std::mutex progressLock;
    ParallelFor(order.size(), threads, [&](std::size_t i) {
        TFileJob& job = jobs[order[i]];
        job.Error = PrepareFile(archive, job, type);
        const std::lock_guard lock(progressLock);
        onDone(job.Path);
        return true;
    });
}

} // namespace

TAddFilesResult AddFileRecords(TQrex& archive, const std::vector<std::string>& paths,
                               const TAddFilesOptions& options) {
    TAddFilesResult result;
    const unsigned threads = options.Threads ? options.Threads : std::max(1u, std::thread::hardware_concurrency());
    std::vector<TFileJob> pending;
    std::size_t done = 0;
    const auto report = [&](const std::string& path) {
        ++done;
        if (options.Progress) options.Progress(done, paths.size(), BareFileName(path));
    };

    // Runs one batch; false when it stopped at a failed file.
    const auto flush = [&]() -> bool {
        if (pending.empty()) return true;
        PrepareBatch(archive, pending, threads, options.Type, report);
        std::vector<TPreparedRecord> ready;
        std::string error;
        for (auto& job : pending) {
            if (!job.Error.empty()) {
                error = job.Error;
                break;
            }
            ready.push_back(std::move(job.Record));
        }
        const std::string firstName = BareFileName(pending.front().Path);
        pending.clear();
        if (!ready.empty() && !archive.WriteRecords(ready)) {
            result.Error = WriteFailedText(firstName);
            return false;
        }
        result.Added += ready.size();
        result.Error = error;
        return error.empty();
    };

    std::int64_t batchBytes = 0;
    for (const auto& path : paths) {
        const std::int32_t size = FileSizeOf(path);
        if (size <= 0) {
            ++result.Skipped;
            report(path);
            continue;
        }
        if (batchBytes + size > options.BatchBytes && !pending.empty()) {
            if (!flush()) return result;
            batchBytes = 0;
        }
        pending.push_back(TFileJob{path, size, {}, {}});
        batchBytes += size;
    }
    flush();
    return result;
}

}  // namespace vx
