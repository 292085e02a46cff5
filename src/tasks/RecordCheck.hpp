// Reading records back to check them: decrypt, inflate and compare the MD5 digest,
// as extraction would, without writing anything.
#pragma once

#include "archive/VornexaDb.hpp"

#include <functional>
#include <string>
#include <vector>

namespace vx {

struct TRecordCheckResult {
    bool ArchiveRead = false;          // false: the archive itself could not be read
    int Checked = 0;
    std::vector<std::string> BadKeys;  // in the archive's order
};

// Checks the named records (all when `keys` is empty) with one opening of the archive.
// `progress` is told each record as it is checked, on the calling thread.
TRecordCheckResult CheckRecords(TQrex& archive, const std::vector<std::string>& keys,
                                const std::function<void(int done, int total, const std::string& key)>& progress = {});

}  // namespace vx
