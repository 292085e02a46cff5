/*
 * Hands arbitrary bytes to the PNG reader; the run checks only that reading never faults.
 */
#include "imaging/VornexaPNG.hpp"

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TBitmapEx bitmap;
    ReadPngBytes(data, size, bitmap);
    return 0;
}
