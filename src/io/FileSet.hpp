// Files that appear together or not at all. Each is written under a temp
// name beside its target and synced; Commit renames them into place only
// when all of them are complete, then syncs their folders. A failed write
// leaves the earlier files whole, and a set dropped before Commit (or a
// process killed while writing) leaves nothing behind that the next writer
// of the same target does not clear away.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx {

class TFileStream;
class TStream;

class TFileSet {
public:
    TFileSet();
    TFileSet(const TFileSet&) = delete;
    TFileSet& operator=(const TFileSet&) = delete;
    ~TFileSet();

    // Writes `data` for `path` (a link there is followed: the file it names
    // is replaced; anything there but a file is refused). The error text
    // names the path: "Cannot write PATH."
    std::string Add(const std::string& path, const void* data, std::size_t size);
    // The same for a file written by `write`, which returns false when it
    // cannot write it whole.
    std::string AddFrom(const std::string& path, const std::function<bool(TStream& out)>& write);
    // Puts every added file in place; the error text names the first that
    // could not be placed (those before it are in place already).
    std::string Commit();

private:
    struct TPart {
        std::string Temp;
        std::string Target; // links resolved
        std::string Named;  // as the caller named it, for the messages
        // Held open, and so locked, until the file is in place: another
        // writer's clean-up takes only temps that nobody holds.
        std::unique_ptr<TFileStream> File;
    };
    std::vector<TPart> FParts;
};

}  // namespace vx
