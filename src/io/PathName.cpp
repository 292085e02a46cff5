/*
 * Splits a path at its last '/' into folder and name, and splits the name at its last dot; all
 * four public functions derive from those two positions.
 */
#include "io/PathName.hpp"

namespace vx {

namespace {
// Where the file name begins.
std::size_t NameStart(const std::string& path) {
    const auto slash = path.find_last_of(PathSeparator);
    return slash == std::string::npos ? 0 : slash + 1;
}
// Where the file name's extension begins, or npos.
std::size_t ExtensionStart(const std::string& path) {
    const auto dot = path.find_last_of('.');
    // A dot inside the folder part is not an extension: for "a.b/c" this returns npos.
    return dot == std::string::npos || dot < NameStart(path) ? std::string::npos : dot;
}
} // namespace

std::string BareFileName(const std::string& path) { return path.substr(NameStart(path)); }
std::string FolderOf(const std::string& path) { return path.substr(0, NameStart(path)); }

std::string ExtensionOf(const std::string& path) {
    const auto dot = ExtensionStart(path);
    return dot == std::string::npos ? std::string() : path.substr(dot);
}

std::string WithExtension(const std::string& path, const std::string& extension) {
    // With npos, substr keeps the whole path, so the extension is appended.
    return path.substr(0, ExtensionStart(path)) + extension;
}

}  // namespace vx
