// The parts of a file path. Folders are parted by '/' alone: on this system
// '\' is an ordinary character of a file name. (A record key is not a path;
// the extraction check treats '\' as a step too, so that a key made on
// Windows cannot lead out of the target folder.)
#pragma once

#include <string>

namespace vx {

constexpr char PathSeparator = '/';

// The file name of a path, without its folder.
std::string BareFileName(const std::string& path);
// The folder part of a path as it stands, with its trailing separator;
// empty for a bare file name.
std::string FolderOf(const std::string& path);
// The extension of the file name, its dot included ("" when it has none).
std::string ExtensionOf(const std::string& path);
// The path with the file name's extension replaced by `extension` (its dot
// included), or `extension` appended when the name has none.
std::string WithExtension(const std::string& path, const std::string& extension);

}  // namespace vx
