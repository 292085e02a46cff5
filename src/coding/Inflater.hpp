// A zlib inflate stream fed and drained a piece at a time, for readers
// that take a record's data as they need it instead of all at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx {

class TInflater {
public:
    TInflater();
    ~TInflater();
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Starts a new stream (RFC 1950, window bits 15); false when zlib
    // cannot set one up.
    bool Start();
    // Inflates the input into the output space; the pointers and counts
    // move on by what was used. False on a damaged stream (a bad header,
    // bad data, a wrong Adler-32 checksum); `Finished()` once the end of
    // the stream has been read, after which nothing more comes out.
    bool Run(const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out, std::size_t& outLeft);
    bool Finished() const { return FFinished; }

private:
    struct TState;
    std::unique_ptr<TState> FState;
    bool FLive = false;
    bool FFinished = false;
};

}  // namespace vx
