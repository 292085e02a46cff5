/*
 * Hands any bytes to ReadBmp, ignoring its result; only a crash fails.
 */
#include "imaging/BmpReader.hpp"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBitmapEx bitmap;
    ReadBmp(data, size, bitmap);
    return 0;
}
