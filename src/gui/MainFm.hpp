// The main window: the record list of the one archive of the program, the
// tool bar with every command, the pop-up menu, the status bar, dropped
// files and the companion tools. Archive work is done by the core and the
// tasks of Extras; this class only asks, shows and calls.
#pragma once

#include "gui/Dialogs.hpp"
#include "archive/VornexaDb.hpp"

#include <QMainWindow>
#include <memory>
#include <vector>

class MainFmTest;
class DialogsTest;
class QAction;
class QFileSystemWatcher;
class QLabel;
class QMenu;
class QMimeData;
class QProcess;
class QTemporaryDir;
class QTimer;
class QTableView;

namespace vx {
class TAuthForm;
class TImageForm;
class TImagePreviewForm;
class TNWKGauge;
class TPreviewForm;
class TRecordListModel;

class TMainForm final : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(IDialogs& dialogs, QWidget* parent = nullptr);
    ~TMainForm() override;

    TQrex Archive;

    // The start-up steps; `argument` is the first command-line argument, if any.
    void FormCreate(const QString& argument);

    // Commands.
    void NewButtonClick();
    void OpenButtonClick();
    void SecureButtonClick();
    void FileButtonClick();
    void ImageButtonClick();
    void PreviewButtonClick();
    void AddFiles(const QStringList& paths);
    void RemoveButtonClick();
    void ExtractButtonClick();
    void ChangeKeyClick();
    bool ListViewEdited(int row, const QString& text);
    void UpButtonClick();
    void DownButtonClick();
    void SortButtonClick();
    void RegisterButtonClick();
    void FontButtonClick();
    void AtlasJoinButtonClick();
    void MeshPortButtonClick();
    // Reads the selected records back and names the ones that fail.
    void VerifyRecordsClick();
    // The files of a drop, in the drop's order.
    void FilesDropped(const QStringList& paths);

    bool OpenArchive(const QString& path);
    void RefreshList();
    void EnableArchiveCommands(bool on);
    void EnableSelectionCommands(bool on);
    void ShowStatus(const QString& text);
    // Reads the index again when another program changed the archive file,
    // keeping the selected and the current record by key.
    void FollowArchiveFile();
    std::vector<int> SelectedRows() const;
    // The selected file and image records extracted into a fresh temporary folder, as
    // the list hands them to a drag; null when none of them could be extracted.
    QMimeData* RecordsDragData();
    void SelectRows(const std::vector<int>& rows);

    // The folder searched for the companion tools; the program's own by default.
    QString ToolFolder;
    // The program that the shell registration names, and the data folder it
    // writes to (empty: the user's XDG data folder).
    QString ProgramPath;
    QString DataHome;    // $XDG_DATA_HOME when empty
    QString ConfigHome;  // $XDG_CONFIG_HOME when empty

signals:
    // Every status text as it is shown, before the window repaints.
    void StatusShown(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The window tests and the screenshot renderer look at the parts directly.
    friend class ::MainFmTest;
    friend class ::DialogsTest;
    friend int RenderScreenshots(const QString& folder);
    QString StatusText() const;
    QAction* Action(const QString& name) const;
    QTableView* ListView() const { return FListView; }
    TAuthForm* AuthForm() const { return FAuthForm; }
    TImageForm* ImageForm() const { return FImageForm; }
    TImagePreviewForm* ImagePreviewForm() const { return FImagePreviewForm; }
    TPreviewForm* PreviewForm() const { return FPreviewForm; }
    QString ArchiveLabelText() const;
    bool LockShown() const;

    QAction* AddAction(const QString& name, int icon, const QString& hint);
    void BuildToolBar();
    void BuildList();
    void BuildMenu();
    void PopupMenu1Popup();
    // Opens the list's pop-up menu at a point of the list's viewport.
    void OpenPopupMenu(const QPoint& at);
    void FitColumns();
    void ListViewMouseMove();
    // Whether the user is typing a new key into the list.
    bool KeyBeingEdited() const;
    void SaveSelection();
    void RestoreSelection();
    void SwapSelection(int i, int j);
    // The archive's file name and the lock on the right of the status bar.
    void UpdateArchiveLabel();
    // The status bar's gauge, for long commands.
    void StartProgress();
    void SetProgress(int done, int total);
    void EndProgress();
    // Points the watch at the archive file now at its path, and at its folder:
    // a rebuild puts a new file there by rename, which ends a watch on the old one.
    void WatchArchiveFile();
    // The archive file as its links resolve; empty while no archive is open.
    QString WatchedPath() const;
    // A change seen on disk; bursts of them end in one look at the file.
    void ArchiveFileTouched();
    // Marks a command at work: the archive is not read again under it.
    class TCommandScope {
    public:
        explicit TCommandScope(TMainForm& form) : FForm(form) { ++FForm.FCommandDepth; }
        ~TCommandScope() { --FForm.FCommandDepth; }
        TCommandScope(const TCommandScope&) = delete;
        TCommandScope& operator=(const TCommandScope&) = delete;

    private:
        TMainForm& FForm;
    };
    QString ToolPath(const QString& name) const;
    // Starts AtlasJoin or MeshPort without waiting; a missing program is reported.
    void StartCompanion(const QString& name);

    IDialogs& FDialogs;
    TRecordListModel* FModel;
    QTableView* FListView;
    QLabel* FStatus;
    QLabel* FLockLabel;
    QLabel* FArchiveLabel;
    TNWKGauge* FProgress;
    // Folders of the records dragged out; drop targets may copy from them until the program ends.
    std::vector<std::unique_ptr<QTemporaryDir>> FDragFolders;
    QMenu* FPopup;
    TAuthForm* FAuthForm;
    TImagePreviewForm* FImagePreviewForm;
    TImageForm* FImageForm;
    TPreviewForm* FPreviewForm;
    std::vector<bool> FSelection;
    QProcess* FGlyphKit = nullptr; // while the window waits for GlyphKit
    QFileSystemWatcher* FWatcher;
    QTimer* FFollowTimer;
    QString FWatchedFile;  // the archive file as its links resolve
    int FCommandDepth = 0;
    bool FClosing = false;
};

}  // namespace vx
