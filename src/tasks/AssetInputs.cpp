/*
 * Turns command-line paths into a checked list of file inputs, and compares such a list with an
 * archive. CollectInputs stats each path: a named file gets its key from --key, its relative path
 * or its bare name, while a folder goes to TWalk::AddFolder, which recurses in sorted name order.
 * Every file passes through AddFile, which applies the skip file, the globs, the size cap and a
 * trial open before appending to the shared Inputs vector. CheckUniqueKeys then rejects keys that
 * fold alike, and PlanSync splits inputs into added, replaced and unchanged, listing records no
 * input stands for.
 */
#include "tasks/AssetInputs.hpp"

#include "coding/VornexaMD5.hpp"
#include "io/Streams.hpp"
#include "tasks/Extras.hpp"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace vx {

namespace {

std::string GiBText(std::int64_t bytes) {
    char text[32];
    // Bytes are divided as a double and printed to one decimal: 2684354560 bytes gives "2.5 GiB".
    std::snprintf(text, sizeof text, "%.1f GiB", static_cast<double>(bytes) / (1024.0 * 1024.0 * 1024.0));
    return text;
}

} // namespace

std::string TooBigForRecordText(const std::string& name, std::int64_t bytes) {
    return name + ": " + GiBText(bytes) + " is too big; a record holds less than 2 GiB";
}

namespace {

// A key made from a path as typed: no "./" steps, no doubled slashes;
// false for a path that climbs out or starts at the root.
bool RelativeKey(const std::string& path, std::string& key) {
    // Each slash-separated part is read; "./a//b/./c" gives the parts ".", "a", "", "b", ".", "c"
    // and the key "a/b/c". The loop runs while start <= size, so "a/" yields "a". A path of only
    // "./" leaves the key empty and returns false.
    if (path.empty() || path[0] == '/') return false;
    key.clear();
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part == "..") return false;
        if (!part.empty() && part != ".") key += (key.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return !key.empty();
}

struct TWalk {
    const TInputRules& Rules;
    std::vector<TFileInput>& Inputs;
    // The skip file is matched by device and inode, so it is caught under any name or link; it is
    // left unset when HaveSkip is false.
    struct stat Skip {};
    bool HaveSkip = false;

    bool Skipped(const struct stat& info) const {
        return HaveSkip && info.st_dev == Skip.st_dev && info.st_ino == Skip.st_ino;
    }

    // Exclude is tested first and so wins over Include; an empty Include takes every key not
    // excluded.
    bool Wanted(const std::string& key) const {
        for (const auto& p : Rules.Exclude)
            if (GlobMatches(p, key)) return false;
        if (Rules.Include.empty()) return true;
        return std::any_of(Rules.Include.begin(), Rules.Include.end(),
                           [&](const std::string& p) { return GlobMatches(p, key); });
    }

    std::string AddFile(const std::string& path, const std::string& key, const struct stat& info) {
        if (Skipped(info) || !Wanted(key)) return {};
        // The test is >, so a file of exactly MaxRecordBytes is accepted.
        if (info.st_size > MaxRecordBytes) return TooBigForRecordText(path, info.st_size);
        // The opened stream is dropped at once, so this only proves that the file opens. The input
        // keeps Bytes null, so its Path is read later.
        if (!TFileStream::Open(path, TFileAccess::Read, TFileShare::DenyNone)) return path + ": cannot be read";
        Inputs.push_back(TFileInput{path, key, info.st_size, nullptr});
        return {};
    }

    // Everything below `folder`, whose files get keys that start with `prefix`.
    std::string AddFolder(const std::string& folder, const std::string& prefix) {
        // All names are read and the folder closed before any recursion, so at most one directory
        // handle is open at a time.
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) return folder + ": the folder cannot be read";
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end()); // the same order on every machine
        for (const auto& name : names) {
            const std::string path = (folder.ends_with('/') ? folder : folder + "/") + name;
            const std::string relative = prefix + name;
            struct stat link {};
            // lstat reports a link to a folder as a link, so links are not walked as folders.
            if (::lstat(path.c_str(), &link) != 0) return path + ": cannot be read";
            if (S_ISDIR(link.st_mode)) {
                // An excluded folder is not walked at all.
                if (std::any_of(Rules.Exclude.begin(), Rules.Exclude.end(),
                                [&](const std::string& p) { return GlobMatches(p, relative); }))
                    continue;
                // The first error anywhere in the subtree ends the whole walk.
                if (std::string error = AddFolder(path, relative + "/"); !error.empty()) return error;
                continue;
            }
            // Links to files are packed as the files; links to folders are
            // not followed, so that a link loop cannot run forever.
            struct stat info {};
            // stat follows links; whatever is not a regular file after that (devices, links to
            // folders, broken links) is passed over without an error.
            if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
            // With Name keys, files in different folders can share a key; CheckUniqueKeys rejects
            // that afterwards.
            const std::string key = Rules.Keys == TKeyStyle::Name ? name : relative;
            if (std::string error = AddFile(path, key, info); !error.empty()) return error;
        }
        return {};
    }
};

} // namespace

bool GlobMatches(const std::string& pattern, const std::string& key) {
    // fnmatch is called with no flags, so `*` and `?` also match `/`.
    if (pattern.find('/') != std::string::npos) return ::fnmatch(pattern.c_str(), key.c_str(), 0) == 0;
    return ::fnmatch(pattern.c_str(), BareFileName(key).c_str(), 0) == 0;
}

std::string CheckUniqueKeys(const std::vector<TFileInput>& inputs) {
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        // The first input keeps the map slot, so the message names the earlier path, then the
        // later one.
        const auto [at, fresh] = seen.emplace(FoldKey(inputs[i].Key), i);
        if (!fresh)
            return inputs[at->second].Path + " and " + inputs[i].Path + " would both be stored under the key " +
                   KeyToUtf8(inputs[i].Key);
    }
    return {};
}

std::string CollectInputs(const std::vector<std::string>& paths, const TInputRules& rules,
                          std::vector<TFileInput>& inputs) {
    inputs.clear();
    TWalk walk{rules, inputs};
    // If the skip file cannot be stat'ed, for example because it does not exist yet, nothing is
    // skipped.
    walk.HaveSkip = !rules.SkipFile.empty() && ::stat(rules.SkipFile.c_str(), &walk.Skip) == 0;
    for (const auto& path : paths) {
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0) return path + ": no such file or folder";
        if (S_ISDIR(info.st_mode)) {
            if (!rules.Recursive) return path + " is a folder (add -r to pack the files below it)";
            if (!rules.Key.empty()) return path + " is a folder; --key names one file";
            if (std::string error = walk.AddFolder(path, ""); !error.empty()) return error;
            continue;
        }
        if (!S_ISREG(info.st_mode)) return path + ": not a regular file";
        std::string key = rules.Key;
        // For a directly named file, the Default and Name styles both give the bare file name.
        if (key.empty() && rules.Keys == TKeyStyle::Relative) {
            if (!RelativeKey(path, key))
                return path + ": --keys relative needs a path inside the current folder";
        } else if (key.empty()) {
            key = BareFileName(path);
        }
        if (std::string error = walk.AddFile(path, key, info); !error.empty()) return error;
    }
    return CheckUniqueKeys(inputs);
}

std::string PlanSync(const TQrex& archive, const std::vector<TFileInput>& inputs, TSyncPlan& plan) {
    plan = TSyncPlan{};
    std::unordered_map<std::string, int> present;
    for (const auto& input : inputs) {
        present.emplace(FoldKey(input.Key), 0);
        // An empty file is still entered in present, so a record under its key is not listed as
        // Gone, but it is never added or replaced.
        if (input.Size == 0) continue; // empty files are never stored
        const int index = archive.FindRecord(input.Key);
        if (index < 0) {
            plan.Added.push_back(input);
            continue;
        }
        // The file is read and hashed only when size and type already match, so a changed size
        // costs no read.
        bool same = archive.RecordOrigSize(index) == input.Size && archive.RecordType(index) == rtFile;
        if (same) {
            TBlock data;
            if (std::string error = ReadFileData(input.Path, data); !error.empty()) return error;
            std::uint8_t digest[16];
            MD5Digest(data.Data.get(), static_cast<std::uint32_t>(data.Size), digest);
            same = std::memcmp(digest, archive.RecordChecksum(index), 16) == 0;
        }
        if (same)
            ++plan.Unchanged;
        else
            plan.Replaced.push_back(input);
    }
    // Folded keys are compared, the same folding used by CheckUniqueKeys.
    for (int i = 0; i < archive.RecordCount(); ++i)
        if (!present.contains(FoldKey(archive.RecordKey(i)))) plan.Gone.push_back(archive.RecordKey(i));
    return {};
}

}  // namespace vx
