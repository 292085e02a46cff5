// Asset trees as a build pipeline packs them: the files named on a command
// line, or found under named folders, each with the key it is stored under,
// checked as a whole before anything is written; and the plan that makes an
// archive mirror a folder.
#pragma once

#include "archive/VornexaDb.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vx {

// One record to add: a disk file, or bytes already read (standard input).
struct TFileInput {
    std::string Path;  // as named or found; "-" for standard input
    std::string Key;
    std::int64_t Size = 0;
    std::shared_ptr<const TBlock> Bytes; // set: stored instead of reading Path
};

enum class TKeyStyle { Default, Name, Relative };

struct TInputRules {
    bool Recursive = false;
    // Default: the bare name for a file named directly, the path below the
    // named folder for a file found under it.
    TKeyStyle Keys = TKeyStyle::Default;
    std::string Key;                    // the key of the one named file
    std::vector<std::string> Include;   // glob patterns; none: every file
    std::vector<std::string> Exclude;
    std::string SkipFile;               // never taken (the archive being written)
};

// A record holds less than 2 GiB.
constexpr std::int64_t MaxRecordBytes = 0x7FFFFFFF;
// "NAME: 2.5 GiB is too big; a record holds less than 2 GiB"
std::string TooBigForRecordText(const std::string& name, std::int64_t bytes);

// Matches a glob (`*`, `?`, `[...]`) against a key: a pattern with a `/`
// against the whole key, `*` crossing folders; one without against the
// key's last part.
bool GlobMatches(const std::string& pattern, const std::string& key);

// The inputs of `paths` in command-line order, folders walked in byte
// order of their names. Empty on success, else one sentence naming the
// input: missing, a folder without Recursive, 2 GiB or more, unreadable,
// a key that would leave the archive's tree, or two inputs with one key.
std::string CollectInputs(const std::vector<std::string>& paths, const TInputRules& rules,
                          std::vector<TFileInput>& inputs);
// The same check for two inputs with one key, for inputs made elsewhere.
std::string CheckUniqueKeys(const std::vector<TFileInput>& inputs);

// What makes an archive hold exactly the files of a tree: new keys, keys
// whose size or MD5 differ, records without a file (removed only when the
// caller asks), and how many already match.
struct TSyncPlan {
    std::vector<TFileInput> Added;
    std::vector<TFileInput> Replaced;
    std::vector<std::string> Gone;  // keys of records no file stands for
    std::size_t Unchanged = 0;
};
// Empty on success, else why a file could not be compared.
std::string PlanSync(const TQrex& archive, const std::vector<TFileInput>& inputs, TSyncPlan& plan);

}  // namespace vx
