// Writes files on a thread of its own, so that writing the extracted
// records to disk overlaps reading and inflating the next ones. Memory in
// flight is bounded; Submit waits while the queue holds too much.
#pragma once

#include "archive/VornexaDb.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TFileWriterQueue {
public:
    explicit TFileWriterQueue(std::int64_t maxBytesInFlight = 64ll << 20);
    ~TFileWriterQueue();
    TFileWriterQueue(const TFileWriterQueue&) = delete;
    TFileWriterQueue& operator=(const TFileWriterQueue&) = delete;

    // Queues a copy of the bytes for `path`.
    void Submit(const std::string& path, const TBlock& data);
    // Waits until every queued file is written; returns the error texts of
    // the files that failed (WriteFileBytes' texts), in the order queued.
    std::vector<std::string> Finish();

private:
    struct TJob {
        std::string Path;
        TBlock Data;
    };
    void Work();

    const std::int64_t FMaxBytes;
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TJob> FJobs;
    std::int64_t FBytes = 0;
    bool FClosing = false;
    std::vector<std::string> FErrors;
    std::thread FThread;
};
