/*
 * Submit copies each block and queues it under the mutex, waiting while the bytes in flight would
 * pass the bound, and one worker thread, started in the constructor, writes the jobs in queue
 * order and releases their bytes. Finish sets the closing flag, lets the worker drain what is
 * queued, joins it and returns the collected errors.
 */
#include "app/FileWriterQueue.hpp"

#include "app/Extras.hpp"

#include <cstring>

TFileWriterQueue::TFileWriterQueue(std::int64_t maxBytesInFlight)
    : FMaxBytes(maxBytesInFlight), FThread([this] { Work(); }) {}

TFileWriterQueue::~TFileWriterQueue() { Finish(); }

void TFileWriterQueue::Submit(const std::string& path, const TBlock& data) {
    // The copy is made before the lock is taken, so the caller may reuse its block as soon as
    // Submit returns.
    TBlock copy = TBlock::Allocate(data.Size);
    if (data.Size > 0) std::memcpy(copy.Data.get(), data.Data.get(), static_cast<std::size_t>(data.Size));
    std::unique_lock lock(FLock);
    // One file larger than the bound still goes, alone.
    FChanged.wait(lock, [&] { return FBytes == 0 || FBytes + data.Size <= FMaxBytes; });
    FBytes += data.Size;
    FJobs.push_back({path, std::move(copy)});
    FChanged.notify_all();
}

std::vector<std::string> TFileWriterQueue::Finish() {
    {
        const std::lock_guard lock(FLock);
        FClosing = true;
        FChanged.notify_all();
    }
    // The joinable check lets the destructor call Finish again after an explicit call.
    if (FThread.joinable()) FThread.join();
    return FErrors;
}

void TFileWriterQueue::Work() {
    for (;;) {
        TJob job;
        {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [&] { return FClosing || !FJobs.empty(); });
            // The queue is empty here only when closing, so the worker stops after every queued
            // file is written.
            if (FJobs.empty()) return;
            job = std::move(FJobs.front());
            FJobs.pop_front();
        }
        std::string error = WriteFileBytes(job.Path, job.Data);
        const std::lock_guard lock(FLock);
        if (!error.empty()) FErrors.push_back(std::move(error));
        FBytes -= job.Data.Size;
        FChanged.notify_all();
    }
}
