/*
 * Reads the given records, or every record when `keys` is empty, and gathers the keys whose data
 * could not be had, ordered by their offset in the file.
 */
#include "tasks/RecordCheck.hpp"

#include <algorithm>
#include <utility>

namespace vx {

TRecordCheckResult CheckRecords(TQrex& archive, const std::vector<std::string>& keys,
                                const std::function<void(int done, int total, const std::string& key)>& progress) {
    TRecordCheckResult result;
    // With no keys given, the total is the archive's record count.
    const int total = keys.empty() ? archive.RecordCount() : static_cast<int>(keys.size());
    std::vector<std::pair<std::int32_t, std::string>> bad; // record offset, key
    // One thread: the progress reaches the caller's thread between records.
    result.ArchiveRead = archive.ReadRecords(keys, [&](const TRecordInfo& info, const TBlock* data) {
        ++result.Checked;
        // A null block marks a record that failed.
        if (!data) bad.emplace_back(info.Offset, info.Key);
        if (progress) progress(result.Checked, total, info.Key);
        // Returning true lets reading go on after a bad record.
        return true;
    });
    // Sorting by offset puts BadKeys in file order.
    std::sort(bad.begin(), bad.end());
    for (auto& [offset, key] : bad) result.BadKeys.push_back(std::move(key));
    return result;
}

}  // namespace vx
