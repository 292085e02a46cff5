// The main window following its archive on disk: another program, a qrex job
// or GlyphKit may change the file while it is open, and the list shows what
// the file holds without losing the user's place in it.
#include "gui/MainFm.hpp"

#include "gui/QtText.hpp"
#include "gui/RecordListModel.hpp"
#include "tasks/IndexFollow.hpp"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QScrollBar>
#include <QTimer>
#include <QTableView>

namespace vx {

namespace {
// Writes come in bursts (a journal, the data, the table, a sync); one look
// at the file after the burst is enough.
constexpr int SettleMs = 200;
// How soon to look again while another program holds the archive.
constexpr int BusyRetryMs = 250;
} // namespace

void TMainForm::ArchiveFileTouched() {
    // Not restarted by later changes: a program that writes without pause
    // still gets the list read about every SettleMs.
    if (!FFollowTimer->isActive()) FFollowTimer->start(SettleMs);
}

QString TMainForm::WatchedPath() const {
    return Archive.FileName().empty() ? QString() : ToQString(ResolvedPath(Archive.FileName()));
}

void TMainForm::WatchArchiveFile() {
    const QString file = WatchedPath();
    if (file != FWatchedFile) {
        if (!FWatcher->files().isEmpty()) FWatcher->removePaths(FWatcher->files());
        if (!FWatcher->directories().isEmpty()) FWatcher->removePaths(FWatcher->directories());
        FWatchedFile = file;
        if (!file.isEmpty()) FWatcher->addPath(QFileInfo(file).absolutePath());
    }
    if (file.isEmpty()) return;
    // Always watched anew: after a rename over it, a watch still listed may
    // be on the file that was replaced.
    FWatcher->removePath(file);
    if (QFileInfo::exists(file)) FWatcher->addPath(file);
}

void TMainForm::FollowArchiveFile() {
    WatchArchiveFile();
    if (Archive.FileName().empty()) return;
    // A command at work (or its dialog) and a key being typed keep the rows
    // they were given; the file is looked at once they are done.
    if (FCommandDepth > 0 || KeyBeingEdited()) {
        FFollowTimer->start(SettleMs);
        return;
    }
    switch (CompareIndexWithFile(Archive)) {
    case TIndexOnDisk::Same: return;
    case TIndexOnDisk::Busy: FFollowTimer->start(BusyRetryMs); return;
    case TIndexOnDisk::Changed: break;
    }
    const TCommandScope scope(*this);
    std::vector<std::string> selected;
    for (const int r : SelectedRows()) selected.push_back(Archive.RecordKey(r));
    const QModelIndex current = FListView->currentIndex();
    const std::string currentKey = current.isValid() ? Archive.RecordKey(current.row()) : std::string();
    const int scrolled = FListView->verticalScrollBar()->value();

    const bool read = Archive.ReadIndex();
    RefreshList();
    SelectRows(RowsOfKeys(Archive, selected));
    if (const int row = currentKey.empty() ? -1 : Archive.FindRecord(currentKey); row >= 0)
        FListView->selectionModel()->setCurrentIndex(FModel->index(row, current.column()), QItemSelectionModel::NoUpdate);
    FListView->doItemsLayout();
    FListView->verticalScrollBar()->setValue(scrolled);
    EnableSelectionCommands(!SelectedRows().empty());
    if (read) {
        ShowStatus(QStringLiteral("The archive was changed by another program; the list shows it as it is now."));
    } else if (Archive.ErrorCode() == TQrexError::Locked) {
        FFollowTimer->start(BusyRetryMs);
    } else {
        ShowStatus(QStringLiteral("The archive cannot be read any more: ") + ToQString(Archive.ErrorText()));
    }
}

}  // namespace vx
