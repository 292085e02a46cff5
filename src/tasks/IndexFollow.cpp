#include "tasks/IndexFollow.hpp"

#include <unordered_set>

namespace vx {

namespace {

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
    return onDisk.SameIndexAs(archive) ? TIndexOnDisk::Same : TIndexOnDisk::Changed;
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
