/*
 * Keeps one zlib inflate state, which Start resets or, when none is live or the reset fails, sets
 * up afresh. Run drives the state in pieces within uInt's range. FLive records whether the state
 * exists, and it guards both Run and the destructor.
 */
#include "coding/Inflater.hpp"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace vx {

namespace {
// zlib counts in uInt; larger spans are fed in pieces.
constexpr std::size_t MaxStep = std::numeric_limits<uInt>::max();
} // namespace

struct TInflater::TState {
    z_stream Stream{};
};

TInflater::TInflater() = default;

TInflater::~TInflater() {
    if (FLive) inflateEnd(&FState->Stream);
}

bool TInflater::Start() {
    FFinished = false;
    if (!FState) FState = std::make_unique<TState>();
    if (FLive && inflateReset(&FState->Stream) == Z_OK) return true;
    if (FLive) inflateEnd(&FState->Stream);
    FState->Stream = z_stream{};
    FLive = inflateInit(&FState->Stream) == Z_OK;
    return FLive;
}

bool TInflater::Run(const std::uint8_t*& in, std::size_t& inLeft, std::uint8_t*& out, std::size_t& outLeft) {
    if (!FLive) return false;
    z_stream& zs = FState->Stream;
    // Stops once the stream has ended or the output is full; input may remain in either case.
    while (!FFinished && outLeft > 0) {
        const auto inStep = static_cast<uInt>(std::min(inLeft, MaxStep));
        const auto outStep = static_cast<uInt>(std::min(outLeft, MaxStep));
        zs.next_in = const_cast<Bytef*>(in);
        zs.avail_in = inStep;
        zs.next_out = out;
        zs.avail_out = outStep;
        const int status = inflate(&zs, Z_NO_FLUSH);
        const std::size_t used = inStep - zs.avail_in, made = outStep - zs.avail_out;
        in += used;
        inLeft -= used;
        out += made;
        outLeft -= made;
        if (status == Z_STREAM_END) {
            FFinished = true;
            break;
        }
        // Z_BUF_ERROR: no progress was possible, for want of input.
        if (status != Z_OK && status != Z_BUF_ERROR) return false;
        // Nothing consumed and nothing made means the input has run out, so it returns true for
        // the caller to feed more.
        if (used == 0 && made == 0) break;
    }
    return true;
}

}  // namespace vx
