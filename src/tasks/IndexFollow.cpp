#include "tasks/IndexFollow.hpp"

#include <cstring>
#include <unordered_set>

namespace vx {

namespace {

bool SameEntry(const TRecordInfo& a, const TRecordInfo& b) {
    return a.Key == b.Key && a.Offset == b.Offset && a.DataType == b.DataType && a.OrigSize == b.OrigSize &&
           a.PhysSize == b.PhysSize && a.DateTime == b.DateTime && a.Secure == b.Secure &&
           std::memcmp(a.Checksum, b.Checksum, sizeof a.Checksum) == 0 && a.InitVector[0] == b.InitVector[0] &&
           a.InitVector[1] == b.InitVector[1];
}

// The process's lock wait set to zero for as long as it lives: a check that
// runs while the user works must not stop the window for a writer.
class TNoLockWait {
public:
    TNoLockWait() : FSaved(TFileStream::LockWait()) { TFileStream::SetLockWait(0); }
    ~TNoLockWait() { TFileStream::SetLockWait(FSaved); }
    TNoLockWait(const TNoLockWait&) = delete;
    TNoLockWait& operator=(const TNoLockWait&) = delete;

private:
    int FSaved;
};

} // namespace

TIndexOnDisk CompareIndexWithFile(const TQrex& archive) {
    TQrex onDisk;
    onDisk.SetFileName(archive.FileName());
    onDisk.SetOpenMode(opReadOnly);
    {
        const TNoLockWait noWait;
        if (!onDisk.ReadIndex())
            return onDisk.ErrorCode() == TQrexError::Locked ? TIndexOnDisk::Busy : TIndexOnDisk::Changed;
    }
    if (onDisk.RecordCount() != archive.RecordCount() ||
        onDisk.Header().TableOffset != archive.Header().TableOffset)
        return TIndexOnDisk::Changed;
    for (int i = 0; i < archive.RecordCount(); ++i)
        if (!SameEntry(*onDisk.RecordInfo(i), *archive.RecordInfo(i))) return TIndexOnDisk::Changed;
    return TIndexOnDisk::Same;
}

std::vector<int> RowsOfKeys(const TQrex& archive, const std::vector<std::string>& keys) {
    std::unordered_set<std::string> wanted;
    for (const auto& key : keys) wanted.insert(FoldKey(key));
    std::vector<int> rows;
    for (int i = 0; i < archive.RecordCount() && !wanted.empty(); ++i)
        if (wanted.erase(FoldKey(archive.RecordKey(i))) > 0) rows.push_back(i);
    return rows;
}

}  // namespace vx
