// Following an archive that other programs change: whether the file still
// holds the index a container keeps in memory, and where keys are after the
// index was read again.
#pragma once

#include "archive/VornexaDb.hpp"

#include <string>
#include <vector>

namespace vx {

enum class TIndexOnDisk {
    Same,     // the file holds exactly the index in memory
    Changed,  // it holds another index, or none that can be read: read it again
    Busy,     // another program is changing it right now: ask again later
};

// Reads the archive file's index beside the one `archive` holds and compares
// the two; `archive` itself is left alone. Never waits for a lock.
TIndexOnDisk CompareIndexWithFile(const TQrex& archive);

// The rows of `archive` that hold `keys` (compared as keys compare), in
// ascending order; keys the archive no longer holds are left out.
std::vector<int> RowsOfKeys(const TQrex& archive, const std::vector<std::string>& keys);

}  // namespace vx
