// The AtlasJoin window: images in, settings, the packed pages at once in a
// zoomable preview, and the atlas out as PNG pages with their map or into
// an archive. Every step is a call into the atlas tasks.
#pragma once

#include "gui/Dialogs.hpp"
#include "tasks/Atlas.hpp"
#include "tasks/AtlasProject.hpp"

#include <QMainWindow>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QSpinBox;

namespace vx {

class TAtlasView;

class TAtlasJoinForm final : public QMainWindow {
public:
    explicit TAtlasJoinForm(IDialogs& dialogs, QWidget* parent = nullptr);

    // Commands.
    void AddFilesClick();
    void AddFolderClick();
    void RemoveClick();
    void AddInputs(const QStringList& paths);
    // A dropped project opens; dropped images and folders join the inputs.
    void FilesDropped(const QStringList& paths);
    void OpenProjectClick();
    void SaveProjectClick();
    bool OpenProject(const QString& path);
    bool SaveProject(const QString& path);
    // Reads the images again, packs them and writes the outputs chosen last.
    void RepackClick();
    void ExportFilesClick();
    void ExportArchiveClick();
    bool ExportFiles(const QString& pngPath);
    bool ExportArchive(const QString& archivePath);

    // Packs the inputs with the settings shown; the preview and the status
    // line follow. False (the status says why) when no atlas could be made.
    bool Pack();

    // The project as the window shows it, and the other way round.
    TAtlasProject Project() const;
    void SetProject(const TAtlasProject& project);

    // For tests and screenshots.
    const TAtlas& Atlas() const { return FAtlas; }
    QString StatusText() const;
    TAtlasView* View() const { return FView; }
    void ShowPage(int page);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* BuildSidePanel();
    void BuildToolBar();
    void SettingsChanged();
    void ShowStatus(const QString& text);
    void UpdatePageChoice();

    IDialogs& FDialogs;
    TAtlas FAtlas;
    std::vector<std::string> FInputs;
    TAtlasProject FOutputs;  // the outputs chosen last: png, json, archive, name
    bool FUpdating = false;

    QListWidget* FInputList = nullptr;
    QSpinBox* FMaxSize = nullptr;
    QCheckBox* FPowerOfTwo = nullptr;
    QCheckBox* FSquare = nullptr;
    QSpinBox* FPadding = nullptr;
    QSpinBox* FExtrude = nullptr;
    QCheckBox* FTrim = nullptr;
    QCheckBox* FRotate = nullptr;
    QComboBox* FHeuristic = nullptr;
    QLineEdit* FRecordName = nullptr;
    QComboBox* FPageChoice = nullptr;
    QScrollArea* FScroll = nullptr;
    TAtlasView* FView = nullptr;
    QLabel* FStatus = nullptr;
};

} // namespace vx
