// A zlib deflate stream that lives as long as its owner and is reset, not
// rebuilt, for each new stream: setting up a level-9 state costs a quarter
// of a megabyte of fresh memory, far more than compressing a small record.
#pragma once

#include "coding/VornexaData.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx {

class TDeflater {
public:
    TDeflater();
    ~TDeflater();
    TDeflater(const TDeflater&) = delete;
    TDeflater& operator=(const TDeflater&) = delete;

    // Starts a new stream (RFC 1950, window bits 15, memory level 8) at the
    // level; false when zlib cannot set one up.
    bool Start(TPackLevel level);
    // Compresses the input into the output space; `finish` ends the stream
    // with the last of the input. The pointers and counts move on by what
    // was used. True while the stream is sound; `Finished()` once its end
    // has been written.
    bool Run(const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out, std::size_t& outLeft, bool finish);
    bool Finished() const { return FFinished; }
    // Bytes of stream produced since Start.
    std::uint64_t TotalOut() const { return FTotalOut; }

    // The calling thread's own deflater, kept for the thread's lifetime.
    static TDeflater& ForThisThread();

private:
    struct TState;
    std::unique_ptr<TState> FState;
    int FLevel = -2; // the zlib level of the live state; -2: none
    bool FFinished = false;
    std::uint64_t FTotalOut = 0;
};

}  // namespace vx
