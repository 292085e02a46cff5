// The main window's commands: archives, records, security, registration and
// the companion tools.
#include "gui/MainFm.hpp"

#include "gui/AuthFm.hpp"
#include "gui/ImageFm.hpp"
#include "gui/PreviewFm.hpp"
#include "gui/QtText.hpp"
#include "gui/RecordListModel.hpp"
#include "gui/ShellRegister.hpp"
#include "tasks/Extras.hpp"
#include "tasks/ImageTasks.hpp"
#include "tasks/RecordExtract.hpp"
#include "tasks/RecordPreview.hpp"

#include <QAction>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QTreeView>

namespace vx {

void TMainForm::NewButtonClick() {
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
        Archive.SetOpenMode(opUpdate);
        FDialogs.Error(this, QStringLiteral("Failed to create the specified file."));
    }
}

void TMainForm::OpenButtonClick() {
    const QString path = FDialogs.OpenFile(this, QStringLiteral("Open existing archive..."),
                                           QStringLiteral("QREX files (*.qrex)|*.qrex|All files (*.*)|*.*"));
    if (!path.isEmpty()) OpenArchive(path);
}

bool TMainForm::OpenArchive(const QString& path) {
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
    FAuthForm->FArchive = &Archive;
    FAuthForm->exec();
}

void TMainForm::FileButtonClick() {
    const QStringList paths =
        FDialogs.OpenFiles(this, QStringLiteral("Add files to archive..."), QStringLiteral("All files (*.*)|*.*"));
    if (!paths.isEmpty()) AddFiles(paths);
}

void TMainForm::AddFiles(const QStringList& paths) {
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
    RefreshList();
    ShowStatus(QString::number(count) + QStringLiteral(" files added."));
}

void TMainForm::ImageButtonClick() {
    if (FImageForm->exec() != QDialog::Accepted) return;
    const TImageOptions options = FImageForm->Options();
    const QString name = ToQString(BareFileName(options.SourcePath));
    ShowStatus(QStringLiteral("Adding ") + name + QStringLiteral("..."));
    const std::string error = AddImageRecord(Archive, options);
    if (!error.empty()) FDialogs.Error(this, MessageText(error));
    RefreshList();
    if (error.empty()) ShowStatus(name + QStringLiteral(" added."));
}

void TMainForm::PreviewButtonClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    if (!FPreviewForm->LoadRecord(Archive.RecordKey(rows.front()), Archive)) {
        FDialogs.Error(this, MessageText(PreviewFailedText));
        return;
    }
    FPreviewForm->exec();
}

void TMainForm::RemoveButtonClick() {
    const std::vector<int> rows = SelectedRows();
    const auto n = static_cast<int>(rows.size());
    if (n == 0) return;
    const QString question = QStringLiteral("Are you sure want to delete %1 record%2?").arg(n).arg(n > 1 ? "s" : "");
    if (!FDialogs.Confirm(this, question)) return;
    // The keys as the rows show them; the list is not rebuilt during the loop.
    std::vector<std::string> keys;
    for (const int r : rows) keys.push_back(Archive.RecordKey(r));
    for (const auto& key : keys) {
        ShowStatus(QStringLiteral("Removing ") + KeyText(key) + QStringLiteral("..."));
        Archive.RemoveRecord(key);
    }
    RefreshList();
    ShowStatus(QStringLiteral("Removed %1 records.").arg(n));
}

void TMainForm::ExtractButtonClick() {
    std::vector<std::string> keys;
    for (const int r : SelectedRows()) keys.push_back(Archive.RecordKey(r));
    int count = 0;
    for (const auto& key : keys) {
        const int i = Archive.FindRecord(key);
        const std::uint32_t type = i >= 0 ? Archive.RecordType(i) : 0;
        if (i >= 0 && (type == rtImage || type == rtFile)) {
            ShowStatus(QStringLiteral("Extracting ") + KeyText(key) + QStringLiteral("..."));
            const TExtractResult result = ExtractRecord(Archive, key, FolderOf(Archive.FileName()));
            if (!result.Error.empty()) FDialogs.Error(this, MessageText(result.Error));
        } else {
            ShowStatus(QStringLiteral("Skipping ") + KeyText(key) + QStringLiteral("..."));
        }
        ++count;
    }
    ShowStatus(QStringLiteral("Extracted %1 item(s).").arg(count));
}

void TMainForm::ChangeKeyClick() {
    const std::vector<int> rows = SelectedRows();
    if (rows.empty()) return;
    const QModelIndex index = FListView->model()->index(rows.front(), 0);
    FListView->setCurrentIndex(index);
    FListView->edit(index);
}

bool TMainForm::ListViewEdited(int row, const QString& text) {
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
    const int count = Archive.RecordCount();
    const std::vector<int> rows = SelectedRows();
    if (count < 2 || rows.empty() || rows.front() == 0) return;
    SaveSelection();
    for (int i = 1; i < count; ++i) {
        if (FSelection[static_cast<std::size_t>(i)]) {
            SwapSelection(i - 1, i);
            Archive.SwapRecords(i - 1, i);
        }
    }
    RefreshList();
    RestoreSelection();
}

void TMainForm::DownButtonClick() {
    const int count = Archive.RecordCount();
    const std::vector<int> rows = SelectedRows();
    if (count < 2 || rows.empty() || rows.back() == count - 1) return;
    SaveSelection();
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
    if (!Archive.SortRecords()) FDialogs.Error(this, QStringLiteral("Failed sorting Archive records."));
    RefreshList();
}

void TMainForm::RegisterButtonClick() {
    const std::string dataHome = DataHome.isEmpty() ? DefaultDataHome() : ToStdString(DataHome);
    const std::string configHome = ConfigHome.isEmpty() ? DefaultConfigHome() : ToStdString(ConfigHome);
    if (const std::string error = RegisterQrexExtension(ToStdString(ProgramPath), dataHome, configHome);
        !error.empty()) {
        FDialogs.Error(this, ToQString(error));
        return;
    }
    FDialogs.Information(this, QStringLiteral("Qrex extensions are now registered with this application."));
}

QString TMainForm::ToolPath(const QString& name) const {
#ifdef Q_OS_WIN
    return ToolFolder + QLatin1Char('/') + name + QStringLiteral(".exe");
#else
    return ToolFolder + QLatin1Char('/') + name;
#endif
}

void TMainForm::FontButtonClick() {
    QProcess process;
    process.setProgram(ToolPath(QStringLiteral("GlyphKit")));
    process.setArguments({ToQString(Archive.FileName())}); // one argument: no shell, no quoting to get wrong
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start();
    if (!process.waitForStarted()) {
        FDialogs.Error(this, QStringLiteral("Failed executing GlyphKit.exe!"));
        return;
    }
    // The window stays usable while GlyphKit works on the archive: a local
    // event loop runs until the tool ends (closing the window ends it too).
    QEventLoop wait;
    connect(&process, &QProcess::finished, &wait, &QEventLoop::quit);
    FGlyphKit = &process;
    if (process.state() != QProcess::NotRunning) wait.exec();
    FGlyphKit = nullptr;
    if (FClosing) return;
    Archive.Open();
    RefreshList();
}

void TMainForm::AtlasJoinButtonClick() { QProcess::startDetached(ToolPath(QStringLiteral("AtlasJoin")), {}); }
void TMainForm::MeshPortButtonClick() { QProcess::startDetached(ToolPath(QStringLiteral("MeshPort")), {}); }

}  // namespace vx
