/*
 * Keeps the reason for the last image failure in a thread-local string, which ImageFail sets,
 * ClearImageError empties and ImageErrorText reads.
 */
#include "imaging/ImageError.hpp"

namespace vx {

namespace {
thread_local std::string GImageError;
}

const std::string& ImageErrorText() { return GImageError; }

bool ImageFail(std::string reason) {
    GImageError = std::move(reason);
    return false;
}

void ClearImageError() { GImageError.clear(); }

}  // namespace vx
