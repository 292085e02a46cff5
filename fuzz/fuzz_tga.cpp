/*
 * Wraps arbitrary bytes in a memory stream and reads them as a Targa image, ignoring the result;
 * only a fault fails the run.
 */
#include "imaging/VornexaTGA.hpp"

#include <vector>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TMemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    TBitmapEx bitmap;
    ReadTarga(stream, bitmap);
    return 0;
}
