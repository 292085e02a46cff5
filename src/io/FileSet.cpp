/*
 * Writes each added file to a locked temp beside its resolved target, then renames the temps into
 * place in Commit. A part sits in FParts from the moment its temp exists until Commit has placed
 * it, and the destructor removes the temps of any parts still there. AddFrom refuses existing
 * targets that are not regular files, clears temps left behind for the same target, and then
 * writes and syncs through the caller's function.
 */
#include "io/FileSet.hpp"

#include "io/Streams.hpp"

#include <sys/stat.h>

namespace vx {

namespace {

std::string CannotWrite(const std::string& path) { return "Cannot write " + path + "."; }

} // namespace

TFileSet::TFileSet() = default;

TFileSet::~TFileSet() {
    for (const TPart& part : FParts)
        if (!part.Temp.empty()) RemoveFile(part.Temp);
}

std::string TFileSet::Add(const std::string& path, const void* data, std::size_t size) {
    return AddFrom(path, [&](TStream& out) {
        const auto count = static_cast<std::int64_t>(size);
        return out.Write(data, count) == count;
    });
}

std::string TFileSet::AddFrom(const std::string& path, const std::function<bool(TStream& out)>& write) {
    TPart part{{}, ResolvedPath(path), path, nullptr};
    // Only files are replaced: a pipe or a device named here (/dev/stdout)
    // is refused, never swapped for a file put in its place.
    struct stat target {};
    if (::stat(part.Target.c_str(), &target) == 0 && !S_ISREG(target.st_mode)) return CannotWrite(path);
    RemoveAbandonedTemps(part.Target);
    part.File = CreateTempBeside(part.Target, &part.Temp);
    if (!part.File) return CannotWrite(path);
    TFileStream& out = *part.File;
    // The part is pushed before writing, so a failed write still leaves its temp for the
    // destructor to remove.
    FParts.push_back(std::move(part));
    try {
        if (!write(out) || !out.Flush()) return CannotWrite(path);
    } catch (const EStreamError&) {
        return CannotWrite(path);
    }
    return {};
}

std::string TFileSet::Commit() {
    while (!FParts.empty()) {
        TPart& part = FParts.front();
        if (!RenameOver(part.Temp, part.Target)) return CannotWrite(part.Named);
        const std::string named = part.Named;
        const bool synced = SyncFolderOf(part.Target);
        // The part leaves the list only after its rename, so the destructor never unlinks a temp
        // name that has already become the target.
        FParts.erase(FParts.begin());
        if (!synced) return CannotWrite(named);
    }
    return {};
}

}  // namespace vx
