/*
 * Wraps one zlib deflate state kept between streams: Start resets it when the level is unchanged
 * and rebuilds it otherwise, and Run feeds zlib in pieces no larger than uInt can count. FLevel
 * holds the live state's level, with -2 for none, and Run and the destructor check it before
 * touching the state.
 */
#include "coding/Deflater.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace vx {

namespace {

// plFast maps to 1, plNormal to zlib's default level, and any other value to 9.
int ZlibLevel(TPackLevel level) {
    switch (level) {
    case plFast: return 1;
    case plNormal: return Z_DEFAULT_COMPRESSION;
    default: return 9;
    }
}

// zlib counts in uInt; larger spans are fed in pieces.
constexpr std::size_t MaxStep = std::numeric_limits<uInt>::max();

} // namespace

struct TDeflater::TState {
    z_stream Stream{};
};

TDeflater::TDeflater() = default;

TDeflater::~TDeflater() {
    if (FState && FLevel != -2) deflateEnd(&FState->Stream);
}

bool TDeflater::Start(TPackLevel level) {
    const int zlibLevel = ZlibLevel(level);
    FFinished = false;
    FTotalOut = 0;
    if (!FState) FState = std::make_unique<TState>();
    z_stream& zs = FState->Stream;
    // A failed reset falls through to the full rebuild below.
    if (FLevel == zlibLevel) {
        if (deflateReset(&zs) == Z_OK) return true;
    }
    if (FLevel != -2) deflateEnd(&zs);
    // Set to none until deflateInit2 succeeds, so after a failed setup Run refuses and the
    // destructor skips deflateEnd.
    FLevel = -2;
    zs = z_stream{};
    if (deflateInit2(&zs, zlibLevel, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    FLevel = zlibLevel;
    return true;
}

bool TDeflater::Run(const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out, std::size_t& outLeft,
                    bool finish) {
    if (FLevel == -2 || FFinished) return false;
    z_stream& zs = FState->Stream;
    for (;;) {
        const auto inStep = static_cast<uInt>(std::min(inLeft, MaxStep));
        const auto outStep = static_cast<uInt>(std::min(outLeft, MaxStep));
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = inStep;
        zs.next_out = out;
        zs.avail_out = outStep;
        // Z_FINISH goes only with the last piece of input; with more than MaxStep bytes the
        // earlier pieces go in with Z_NO_FLUSH.
        const bool last = finish && inStep == inLeft;
        const int status = deflate(&zs, last ? Z_FINISH : Z_NO_FLUSH);
        const std::size_t used = inStep - zs.avail_in, made = outStep - zs.avail_out;
        in += used;
        inLeft -= used;
        out += made;
        outLeft -= made;
        FTotalOut += made;
        if (status == Z_STREAM_END) {
            FFinished = true;
            return true;
        }
        // Z_BUF_ERROR only means no progress this time; the checks below decide whether to stop.
        if (status != Z_OK && status != Z_BUF_ERROR) return false;
        // Stop when the output is full, or when all input is taken and no
        // more is due now.
        if (outLeft == 0 || (inLeft == 0 && !finish)) return true;
        if (used == 0 && made == 0) return false; // stuck with room left: a broken state
    }
}

TDeflater& TDeflater::ForThisThread() {
    thread_local TDeflater deflater;
    return deflater;
}

}  // namespace vx
