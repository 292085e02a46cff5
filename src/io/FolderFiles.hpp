// Writing a file below a chosen folder so that nothing outside it can be
// touched: every step of the relative path is opened from the folder
// without following links, the bytes go to a temp name in the file's own
// folder, and a rename puts them in place. A link planted where a file or
// a folder should be is refused or replaced, never written through; an
// earlier file stays whole until the new one is complete; and the other
// names of a hard-linked file keep their bytes.
#pragma once

#include <cstdint>
#include <string>

namespace vx {

// `relative` is split at '/'; the folders it names are made inside `folder`
// as needed. False, with the reason in `why`, when a step is a link or not a
// folder, a step is "..", or the disk refuses the bytes.
bool WriteFileBelow(const std::string& folder, const std::string& relative, const void* data, std::int64_t size,
                    std::string& why);

}  // namespace vx
