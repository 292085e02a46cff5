// Why the last image load or save on this thread failed, beside the loaders'
// boolean results ("not a BMP file", "TGA of depth 16 is not read"): the
// loaders keep the signatures callers know, so the reason is kept per
// thread, as errno is. Empty after a load that succeeded.
#pragma once

#include <string>

namespace vx {

const std::string& ImageErrorText();

// For the loaders: keeps the reason and returns false, so that
// `return ImageFail("why");` reads as the reason it gives.
bool ImageFail(std::string reason);
void ClearImageError();

}  // namespace vx
