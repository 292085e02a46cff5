// The main window's commands: archives, records, security, registration and
// the companion tools.
#include "gui/MainFm.hpp"

#include "gui/AuthFm.hpp"
#include "gui/ImageFm.hpp"
#include "gui/PreviewFm.hpp"
#include "gui/QtText.hpp"
#include "gui/RecordListModel.hpp"
#include "tasks/RecordCheck.hpp"
#include "gui/ShellRegister.hpp"
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "tasks/RecordExtract.hpp"
#include "tasks/RecordPreview.hpp"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>
#include <QProcess>
#include <QTableView>

#include <algorithm>

namespace vx {

// Creates the chosen file by opening it once in overwrite mode, then opens it again in update
// mode, the mode the other commands work in. The list and the archive commands follow only when
// creation succeeded.
void TMainForm::NewButtonClick() {
    const TCommandScope scope(*this);
    const QString path = FDialogs.SaveFile(this, QStringLiteral("Create a new archive"),
                                           QStringLiteral("Qrex files (*.qrex)|*.qrex|All files (*.*)|*.*"),
                                           QStringLiteral("qrex"));
    if (path.isEmpty()) return;
    Archive.SetFileName(ToStdString(path));
    Archive.SetOpenMode(opOverwrite);
    if (Archive.Open()) {
        Archive.SetOpenMode(opUpdate);
        Archive.Open();
        RefreshList();
        EnableArchiveCommands(true);
    } else {
        // Update mode is put back on failure too, so a later Open of this archive does not start
        // by overwriting it.
        Archive.SetOpenMode(opUpdate);
        FDialogs.Error(this, QStringLiteral("Failed to create the specified file."));
    }
}

void TMainForm::OpenButtonClick() {
    const QString path = FDialogs.OpenFile(this, QStringLiteral("Open existing archive..."),
                                           QStringLiteral("QREX files (*.qrex)|*.qrex|All files (*.*)|*.*"));
    if (!path.isEmpty()) OpenArchive(path);
}

// Returns true only when the archive opened; each failure shows its message and leaves the list
// and the commands as they were.
bool TMainForm::OpenArchive(const QString& path) {
    const TCommandScope scope(*this);
    // Directories and missing paths stop here, before the archive's file name is changed.
    if (!QFileInfo(path).isFile()) {
        FDialogs.Error(this, QStringLiteral("The specified file or path is invalid."));
        return false;
    }
    Archive.SetFileName(ToStdString(path));
    Archive.SetOpenMode(opUpdate);
    if (!Archive.Open()) {
        FDialogs.Error(this, QStringLiteral("Failed opening the specified file."));
        return false;
    }
    RefreshList();
    EnableArchiveCommands(true);
    return true;
}

void TMainForm::SecureButtonClick() {
    const TCommandScope scope(*this);
    // The form is given the archive just before it is shown, and the label is redrawn after it
    // closes, whatever the dialog changed.
    FAuthForm->FArchive = &Archive;
    FAuthForm->exec();
    UpdateArchiveLabel();
}

void TMainForm::FileButtonClick() {
    const TCommandScope scope(*this);
    const QStringList paths =
        FDialogs.OpenFiles(this, QStringLiteral("Add files to archive..."), QStringLiteral("All files (*.*)|*.*"));
    if (!paths.isEmpty()) AddFiles(paths);
}

// Adds the paths in order and stops at the first one the archive refuses; files added before that
// stay added. For example, three paths where the second is empty and the third fails end with the
// status "1 files added."
void TMainForm::AddFiles(const QStringList& paths) {
    const TCommandScope scope(*this);
    int count = 0;
    for (const QString& path : paths) {
        const std::string file = ToStdString(path);
        if (FileSizeOf(file) <= 0) continue; // empty and unreadable files: not added, not counted
        ShowStatus(QStringLiteral("Adding ") + ToQString(BareFileName(file)) + QStringLiteral("..."));
        if (const std::string error = AddFileRecord(Archive, file); !error.empty()) {
            FDialogs.Error(this, MessageText(error));
            break;
        }
        ++count;
    }
    // Refreshed even after a failure, so the records added before it are listed.
    RefreshList();
    ShowStatus(QString::number(count) + QStringLiteral(" files added."));
}

void TMainForm::ImageButtonClick() {
    const TCommandScope scope(*this);
    if (FImageForm->exec() != QDialog::Accepted) return;
    const TImageOptions options = FImageForm->Options();
    const QString name = ToQString(BareFileName(options.SourcePath));
    ShowStatus(QStringLiteral("Adding ") + name + QStringLiteral("..."));
    // The list is refreshed either way; the success status is shown only when no error came back.
    const std::string error = AddImageRecord(Archive, options);
    if (!error.empty()) FDialogs.Error(this, MessageText(error));
    RefreshList();
    if (error.empty()) ShowStatus(name + QStringLiteral(" added."));
}

void TMainForm::PreviewButtonClick() {
    const TCommandScope scope(*this);
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    if (!FPreviewForm->LoadRecord(Archive.RecordKey(rows.front()), Archive)) {
        FDialogs.Error(this, MessageText(PreviewFailedText));
        return;
    }
    FPreviewForm->exec();
}

void TMainForm::RemoveButtonClick() {
    const TCommandScope scope(*this);
    const std::vector<int> rows = SelectedRows();
    const auto n = static_cast<int>(rows.size());
    if (n == 0) return;
    // With n = 1 the question reads "1 record", with n = 3 it reads "3 records".
    const QString question = QStringLiteral("Are you sure want to delete %1 record%2?").arg(n).arg(n > 1 ? "s" : "");
    if (!FDialogs.Confirm(this, question)) return;
    // The keys as the rows show them; the list is not rebuilt during the loop.
    std::vector<std::string> keys;
    for (const int r : rows) keys.push_back(Archive.RecordKey(r));
    StartProgress();
    // Every record removed one by one would rebuild the file once each; when every key is
    // still in the archive one rebuild removes them all and leaves the same file. The status
    // texts are those of the loop, and the loop stays for anything that one rebuild refuses.
    const bool allPresent =
        std::all_of(keys.begin(), keys.end(), [this](const std::string& key) { return Archive.FindRecord(key) >= 0; });
    bool removed = false;
    if (allPresent) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ShowStatus(QStringLiteral("Removing ") + KeyText(keys[i]) + QStringLiteral("..."));
            // The total is n + 1, so one step is left for the single rebuild: with three keys the
            // bar shows 0, 1 and 2 of 4 before RemoveRecords runs.
            SetProgress(static_cast<int>(i), n + 1);
        }
        removed = Archive.RemoveRecords(keys);
    }
    // Reached when a key was no longer in the archive or the single rebuild returned false; each
    // key is then removed on its own, with a total of n.
    if (!removed) {
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ShowStatus(QStringLiteral("Removing ") + KeyText(keys[i]) + QStringLiteral("..."));
            SetProgress(static_cast<int>(i), n);
            Archive.RemoveRecord(keys[i]);
        }
    }
    EndProgress();
    RefreshList();
    ShowStatus(QStringLiteral("Removed %1 records.").arg(n));
}

void TMainForm::VerifyRecordsClick() {
    const TCommandScope scope(*this);
    std::vector<std::string> keys;
    for (const int r : SelectedRows()) keys.push_back(Archive.RecordKey(r));
    if (keys.empty()) return;
    StartProgress();
    // CheckRecords passes its progress through this callback, which shows the key and moves the
    // bar.
    const TRecordCheckResult result = CheckRecords(Archive, keys, [this](int done, int total, const std::string& key) {
        ShowStatus(QStringLiteral("Verifying ") + KeyText(key) + QStringLiteral("..."));
        SetProgress(done, total);
    });
    EndProgress();
    // When the archive itself could not be read, no per-record result is shown, only the error.
    if (!result.ArchiveRead) {
        ShowStatus(QString());
        FDialogs.Error(this, QStringLiteral("Failed reading the records of the archive."));
        return;
    }
    ShowStatus(QStringLiteral("Verified %1 record(s).").arg(result.Checked));
    if (result.BadKeys.empty()) {
        FDialogs.Information(this, QStringLiteral("All %1 record(s) read back intact.").arg(result.Checked));
        return;
    }
    // A long list is cut: the box must fit on the screen.
    constexpr std::size_t Shown = 20;
    QStringList lines;
    // With 25 bad keys the box lists the first 20 and then the line "and 5 more".
    for (std::size_t i = 0; i < result.BadKeys.size() && i < Shown; ++i) lines << QStringLiteral("    ") + KeyText(result.BadKeys[i]);
    if (result.BadKeys.size() > Shown) lines << QStringLiteral("    and %1 more").arg(result.BadKeys.size() - Shown);
    FDialogs.Error(this, QStringLiteral("%1 of %2 record(s) failed to read back (damaged, or a wrong password):\n")
                             .arg(result.BadKeys.size())
                             .arg(result.Checked) +
                             lines.join(QLatin1Char('\n')));
}

// Extracts the selected image and file records into the folder of the archive file; other record
// types, and keys the archive no longer holds, are skipped. An error is shown for its record and
// the loop goes on.
void TMainForm::ExtractButtonClick() {
    const TCommandScope scope(*this);
    std::vector<std::string> keys;
    for (const int r : SelectedRows()) keys.push_back(Archive.RecordKey(r));
    int count = 0;
    for (const auto& key : keys) {
        const int i = Archive.FindRecord(key);
        // A key not found gives type 0, which falls to the skipping branch.
        const std::uint32_t type = i >= 0 ? Archive.RecordType(i) : 0;
        if (i >= 0 && (type == rtImage || type == rtFile)) {
            ShowStatus(QStringLiteral("Extracting ") + KeyText(key) + QStringLiteral("..."));
            const TExtractResult result = ExtractRecord(Archive, key, FolderOf(Archive.FileName()));
            if (!result.Error.empty()) FDialogs.Error(this, MessageText(result.Error));
        } else {
            ShowStatus(QStringLiteral("Skipping ") + KeyText(key) + QStringLiteral("..."));
        }
        // Counted for skipped and failed records as well, so the status gives the number of
        // selected records handled.
        ++count;
    }
    ShowStatus(QStringLiteral("Extracted %1 item(s).").arg(count));
}

// Builds the drag data for the selected image and file records by extracting them into a new
// temporary folder. Returns null when no record qualifies, the folder cannot be made or nothing
// was written. The QMimeData is made with new and handed to the caller.
QMimeData* TMainForm::RecordsDragData() {
    const TCommandScope scope(*this);
    std::vector<std::string> keys;
    for (const int r : SelectedRows())
        if (const std::uint32_t type = Archive.RecordType(r); type == rtImage || type == rtFile)
            keys.push_back(Archive.RecordKey(r));
    if (keys.empty()) return nullptr;
    // The records are written by the extract command's own task into a folder of their
    // own, from which the drop target copies them; nothing is written where they land.
    auto folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid()) return nullptr;
    const std::string base = ToStdString(folder->path()) + "/";
    QList<QUrl> urls;
    for (const auto& key : keys) {
        ShowStatus(QStringLiteral("Extracting ") + KeyText(key) + QStringLiteral("..."));
        const TExtractResult result = ExtractRecord(Archive, key, base);
        if (!result.Error.empty()) FDialogs.Error(this, MessageText(result.Error));
        // Only records actually written become URLs, so a failed or skipped record is not offered
        // to the drop target.
        if (result.Outcome == TExtractOutcome::Written) urls << QUrl::fromLocalFile(ToQString(result.Path));
    }
    ShowStatus(QStringLiteral("Extracted %1 item(s).").arg(urls.size()));
    if (urls.isEmpty()) return nullptr;
    // The folder is kept in FDragFolders so it outlives this call; a QTemporaryDir removes its
    // folder when destroyed, which would take the files away before the drop.
    FDragFolders.push_back(std::move(folder));
    auto* files = new QMimeData;
    files->setUrls(urls);
    return files;
}

// Opens the in-place editor on the key column of the first selected row; the text the user commits
// reaches the model's setData.
void TMainForm::ChangeKeyClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const QModelIndex index = FListView->model()->index(rows.front(), 0);
    FListView->setCurrentIndex(index);
    FListView->edit(index);
}

// Returns true only when the archive renamed the record. An unchanged key, a key another record
// holds, or a failed rename returns false and leaves the archive's keys as they were.
bool TMainForm::ListViewEdited(int row, const QString& text) {
    const TCommandScope scope(*this);
    const std::string oldKey = Archive.RecordKey(row);
    const std::string newKey = KeyBytes(text);
    if (newKey == oldKey) return false;
    if (Archive.FindRecord(newKey) >= 0) {
        FDialogs.Error(this, QStringLiteral("This record key is already in use."));
        return false;
    }
    if (!Archive.RenameRecord(oldKey, newKey)) {
        FDialogs.Error(this, QStringLiteral("Failed to change the record's key."));
        return false;
    }
    return true;
}

void TMainForm::UpButtonClick() {
    const TCommandScope scope(*this);
    const int count = Archive.RecordCount();
    const std::vector<int> rows = SelectedRows();
    // Nothing moves when the topmost selected row is already row 0.
    if (count < 2 || rows.empty() || rows.front() == 0) return;
    SaveSelection();
    // Ascending, so a block of selected rows moves up by one. With rows 2 and 3 selected, row 2
    // swaps with 1, then row 3 swaps with the row 2 the first swap left unselected, giving rows 1
    // and 2.
    for (int i = 1; i < count; ++i) {
        if (FSelection[static_cast<std::size_t>(i)]) {
            // FSelection is swapped along with the records, so RestoreSelection selects the same
            // records after the refresh.
            SwapSelection(i - 1, i);
            Archive.SwapRecords(i - 1, i);
        }
    }
    RefreshList();
    RestoreSelection();
}

void TMainForm::DownButtonClick() {
    const TCommandScope scope(*this);
    const int count = Archive.RecordCount();
    const std::vector<int> rows = SelectedRows();
    if (count < 2 || rows.empty() || rows.back() == count - 1) return;
    SaveSelection();
    // Descending for the same reason as in UpButtonClick: with five records and rows 2 and 3
    // selected, 3 swaps with 4 and then 2 with 3, giving rows 3 and 4.
    for (int i = count - 2; i >= 0; --i) {
        if (FSelection[static_cast<std::size_t>(i)]) {
            SwapSelection(i, i + 1);
            Archive.SwapRecords(i, i + 1);
        }
    }
    RefreshList();
    RestoreSelection();
}

void TMainForm::SortButtonClick() {
    const TCommandScope scope(*this);
    // The list is refreshed even after a failed sort, so it shows the order the archive now holds.
    if (!Archive.SortRecords()) FDialogs.Error(this, QStringLiteral("Failed sorting Archive records."));
    RefreshList();
}

void TMainForm::RegisterButtonClick() {
    // Empty settings fall back to the default folders.
    const std::string dataHome = DataHome.isEmpty() ? DefaultDataHome() : ToStdString(DataHome);
    const std::string configHome = ConfigHome.isEmpty() ? DefaultConfigHome() : ToStdString(ConfigHome);
    if (const std::string error = RegisterQrexExtension(ToStdString(ProgramPath), dataHome, configHome);
        !error.empty()) {
        FDialogs.Error(this, ToQString(error));
        return;
    }
    FDialogs.Information(this, QStringLiteral("Qrex extensions are now registered with this application."));
}

namespace {
// A companion program's file name as it is named on this platform.
QString ToolFileName(const QString& name) {
#ifdef Q_OS_WIN
    return name + QStringLiteral(".exe");
#else
    return name;
#endif
}
} // namespace

// For example, AtlasJoin becomes ToolFolder/AtlasJoin.exe on Windows and ToolFolder/AtlasJoin
// elsewhere.
QString TMainForm::ToolPath(const QString& name) const { return ToolFolder + QLatin1Char('/') + ToolFileName(name); }

void TMainForm::StartCompanion(const QString& name) {
    // No shell reports a missing program here, so the manager says it itself.
    const QString path = ToolPath(name);
    if (!QFileInfo(path).isFile()) {
        FDialogs.Error(this, QStringLiteral("%1 is not installed beside Vornexa Manager.").arg(name));
        return;
    }
    // Started detached with no arguments; the manager does not wait for it or learn when it ends.
    if (!QProcess::startDetached(path, {}))
        FDialogs.Error(this, QStringLiteral("Failed executing %1!").arg(ToolFileName(name)));
}

void TMainForm::FontButtonClick() {
    // Runs GlyphKit on the current archive file and waits for it, then looks at the file again so
    // the list shows what GlyphKit changed.
    QProcess process;
    process.setProgram(ToolPath(QStringLiteral("GlyphKit")));
    process.setArguments({ToQString(Archive.FileName())}); // one argument: no shell, no quoting to get wrong
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted()) {
        FDialogs.Error(this, QStringLiteral("Failed executing %1!").arg(ToolFileName(QStringLiteral("GlyphKit"))));
        return;
    }
    // The window stays usable while GlyphKit works on the archive: a local
    // event loop runs until the tool ends (closing the window ends it too).
    QEventLoop wait;
    connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    // FGlyphKit points at this stack object only while the loop runs, and it is cleared before the
    // function returns.
    FGlyphKit = &process;
    // The loop is entered only while the tool runs: a loop entered after the tool had ended would
    // wait for a finished signal that does not come again.
    if (process.state() != QProcess::NotRunning) wait.exec();
    FGlyphKit = nullptr;
    // When the window began closing during the wait, the archive is not looked at again.
    if (FClosing) return;
    FollowArchiveFile();
}

void TMainForm::AtlasJoinButtonClick() { StartCompanion(QStringLiteral("AtlasJoin")); }
void TMainForm::MeshPortButtonClick() { StartCompanion(QStringLiteral("MeshPort")); }

}  // namespace vx
