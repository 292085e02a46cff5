/*
 * Builds the AtlasJoin main window and keeps its controls, the input list and the packed atlas in
 * step. The side panel edits FInputs and the settings, and each change calls Pack. Pack collects
 * the sources and builds FAtlas with the settings read back through Project(). It then refreshes
 * the page chooser, the preview and the status line. FOutputs remembers the export targets so
 * Re-pack and saved projects can write them again. FUpdating is raised while SetProject or
 * UpdatePageChoice fill controls, so their change signals neither repack nor switch pages halfway,
 * and SetProject then packs once.
 */
#include "AtlasJoinFm.hpp"

#include "AtlasView.hpp"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace vx {

namespace {

// File filters handed to the IDialogs calls below as they stand; each holds a description and a
// pattern list joined by a bar.
const char* const ImageFilter = "Images (*.png;*.tga;*.jpg;*.jpeg;*.bmp;*.dib)|*.png;*.tga;*.jpg;*.jpeg;*.bmp;*.dib";
const char* const ProjectFilter = "AtlasJoin projects (*.atlasjoin)|*.atlasjoin";
const char* const PngFilter = "PNG images (*.png)|*.png";
const char* const ArchiveFilter = "QREX files (*.qrex)|*.qrex";

// Gives the label shown in the heuristic combo box for each packing heuristic; a value outside the
// cases yields an empty label.
const char* HeuristicText(TPackHeuristic h) {
    switch (h) {
    case TPackHeuristic::BestShortSideFit: return "MaxRects: best short side fit";
    case TPackHeuristic::BestAreaFit: return "MaxRects: best area fit";
    case TPackHeuristic::BottomLeft: return "MaxRects: bottom-left";
    case TPackHeuristic::Skyline: return "Skyline";
    }
    return "";
}

// Short converters between std::string, used by the atlas tasks, and QString, used by the widgets.
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// Makes a spin box limited to min..max that steps by step, named so tests can find it.
QSpinBox* NumberBox(int min, int max, int step, const QString& name) {
    auto* box = new QSpinBox;
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setObjectName(name);
    // Typing 1024 packs once, not at 1, 10 and 102 on the way.
    box->setKeyboardTracking(false);
    return box;
}

} // namespace

// Puts the side panel and the scrolling preview side by side in a splitter, where only the preview
// grows when the window widens. SetProject({}) loads the default settings into the controls and
// packs the empty input list, so the status line starts with the hint to add images.
TAtlasJoinForm::TAtlasJoinForm(IDialogs& dialogs, QWidget* parent) : QMainWindow(parent), FDialogs(dialogs) {
    setWindowTitle(QStringLiteral("AtlasJoin"));
    FView = new TAtlasView;
    FScroll = new QScrollArea;
    // The scroll area scrolls the view because TAtlasView resizes itself to the page size times
    // the zoom.
    FScroll->setWidget(FView);
    FScroll->setAlignment(Qt::AlignCenter);
    FScroll->setBackgroundRole(QPalette::Dark);

    auto* splitter = new QSplitter;
    splitter->addWidget(BuildSidePanel());
    splitter->addWidget(FScroll);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);
    BuildToolBar();
    FStatus = new QLabel;
    FStatus->setObjectName(QStringLiteral("StatusText"));
    statusBar()->addWidget(FStatus, 1);
    SetProject({});
    setAcceptDrops(true);
    resize(980, 640);
}

QWidget* TAtlasJoinForm::BuildSidePanel() {
    auto* panel = new QWidget;
    auto* layout = new QVBoxLayout(panel);

    auto* images = new QGroupBox(QStringLiteral("Images"));
    auto* imagesLayout = new QVBoxLayout(images);
    FInputList = new QListWidget;
    FInputList->setObjectName(QStringLiteral("InputList"));
    FInputList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FInputList->setToolTip(QStringLiteral("Image files and folders to pack; drop more onto the window."));
    imagesLayout->addWidget(FInputList);
    auto* imageButtons = new QHBoxLayout;
    // Makes a named push button wired to a member handler; the same helper also makes the two
    // export buttons further down.
    const auto button = [&](const QString& text, const QString& name, void (TAtlasJoinForm::*handler)()) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    imageButtons->addWidget(button(QStringLiteral("Add Files..."), QStringLiteral("AddFilesButton"), &TAtlasJoinForm::AddFilesClick));
    imageButtons->addWidget(button(QStringLiteral("Add Folder..."), QStringLiteral("AddFolderButton"), &TAtlasJoinForm::AddFolderClick));
    imageButtons->addWidget(button(QStringLiteral("Remove"), QStringLiteral("RemoveButton"), &TAtlasJoinForm::RemoveClick));
    imagesLayout->addLayout(imageButtons);
    layout->addWidget(images, 1);

    auto* settings = new QGroupBox(QStringLiteral("Settings"));
    auto* form = new QFormLayout(settings);
    FMaxSize = NumberBox(MinAtlasSize, MaxAtlasSize, 256, QStringLiteral("MaxSize"));
    FMaxSize->setSuffix(QStringLiteral(" px"));
    FPowerOfTwo = new QCheckBox(QStringLiteral("Power of two"));
    FPowerOfTwo->setObjectName(QStringLiteral("PowerOfTwo"));
    FSquare = new QCheckBox(QStringLiteral("Square"));
    FSquare->setObjectName(QStringLiteral("Square"));
    auto* shape = new QHBoxLayout;
    shape->addWidget(FPowerOfTwo);
    shape->addWidget(FSquare);
    FPadding = NumberBox(0, MaxAtlasPadding, 1, QStringLiteral("Padding"));
    FPadding->setToolTip(QStringLiteral("Empty pixels between sprites."));
    FExtrude = NumberBox(0, MaxAtlasExtrude, 1, QStringLiteral("Extrude"));
    FExtrude->setToolTip(QStringLiteral("Repeat the edge pixels around every sprite, against bleeding when sampled."));
    FTrim = new QCheckBox(QStringLiteral("Trim transparent borders"));
    FTrim->setObjectName(QStringLiteral("Trim"));
    FRotate = new QCheckBox(QStringLiteral("Allow rotation by 90\u00B0"));
    FRotate->setObjectName(QStringLiteral("Rotate"));
    FHeuristic = new QComboBox;
    FHeuristic->setObjectName(QStringLiteral("Heuristic"));
    for (const TPackHeuristic h : AllPackHeuristics) FHeuristic->addItem(QString::fromLatin1(HeuristicText(h)));
    form->addRow(QStringLiteral("Maximum size:"), FMaxSize);
    form->addRow(QStringLiteral("Page:"), shape);
    form->addRow(QStringLiteral("Padding:"), FPadding);
    form->addRow(QStringLiteral("Extrude:"), FExtrude);
    form->addRow(FTrim);
    form->addRow(FRotate);
    form->addRow(QStringLiteral("Heuristic:"), FHeuristic);
    layout->addWidget(settings);

    auto* output = new QGroupBox(QStringLiteral("Output"));
    auto* outputLayout = new QFormLayout(output);
    FRecordName = new QLineEdit;
    FRecordName->setObjectName(QStringLiteral("RecordName"));
    FRecordName->setToolTip(QStringLiteral("Page records are named after it; the map is <name>.atlas.json."));
    outputLayout->addRow(QStringLiteral("Record name:"), FRecordName);
    outputLayout->addRow(button(QStringLiteral("Export PNG + JSON..."), QStringLiteral("ExportFilesButton"), &TAtlasJoinForm::ExportFilesClick));
    outputLayout->addRow(button(QStringLiteral("Export into Archive..."), QStringLiteral("ExportArchiveButton"), &TAtlasJoinForm::ExportArchiveClick));
    layout->addWidget(output);

    // The signals are connected after all controls exist. Each settings change repacks at once
    // unless FUpdating is set.
    for (QSpinBox* box : {FMaxSize, FPadding, FExtrude})
        connect(box, &QSpinBox::valueChanged, this, &TAtlasJoinForm::SettingsChanged);
    for (QCheckBox* box : {FPowerOfTwo, FSquare, FTrim, FRotate})
        connect(box, &QCheckBox::toggled, this, &TAtlasJoinForm::SettingsChanged);
    connect(FHeuristic, &QComboBox::currentIndexChanged, this, &TAtlasJoinForm::SettingsChanged);
    panel->setMinimumWidth(300);
    return panel;
}

void TAtlasJoinForm::BuildToolBar() {
    QToolBar* bar = addToolBar(QStringLiteral("Commands"));
    bar->setMovable(false);
    // The handler is taken as auto so both member functions and the zoom lambdas below can be
    // connected.
    const auto action = [&](const QString& text, const QString& name, const QString& tip, auto handler) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    action(QStringLiteral("Open Project..."), QStringLiteral("OpenProjectAction"), QStringLiteral("Open a saved AtlasJoin project."),
           &TAtlasJoinForm::OpenProjectClick);
    action(QStringLiteral("Save Project..."), QStringLiteral("SaveProjectAction"),
           QStringLiteral("Save the images, settings and outputs as a project."), &TAtlasJoinForm::SaveProjectClick);
    bar->addSeparator();
    action(QStringLiteral("Re-pack"), QStringLiteral("RepackAction"),
           QStringLiteral("Read the images and folders again, pack them and write the outputs chosen last."),
           &TAtlasJoinForm::RepackClick);
    bar->addSeparator();
    action(QStringLiteral("Zoom In"), QStringLiteral("ZoomInAction"), QStringLiteral("Zoom in (Ctrl+wheel)"), [this] { FView->ZoomIn(); });
    action(QStringLiteral("Zoom Out"), QStringLiteral("ZoomOutAction"), QStringLiteral("Zoom out (Ctrl+wheel)"), [this] { FView->ZoomOut(); });
    action(QStringLiteral("Actual Size"), QStringLiteral("ZoomResetAction"), QStringLiteral("Show the page pixel for pixel"),
           [this] { FView->SetZoom(1.0); });
    bar->addSeparator();
    FPageChoice = new QComboBox;
    FPageChoice->setObjectName(QStringLiteral("PageChoice"));
    bar->addWidget(FPageChoice);
    // A cleared combo reports index -1, and UpdatePageChoice refills it under FUpdating, so only a
    // real choice by the user switches the preview page.
    connect(FPageChoice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!FUpdating && index >= 0) FView->ShowPage(&FAtlas, index);
    });
}

// Starts from FOutputs, which holds the remembered export paths, and overwrites the inputs, the
// settings and the record name with what the window shows.
TAtlasProject TAtlasJoinForm::Project() const {
    TAtlasProject p = FOutputs;
    p.Inputs = FInputs;
    TAtlasSettings& s = p.Settings;
    s.MaxSize = FMaxSize->value();
    s.PowerOfTwo = FPowerOfTwo->isChecked();
    s.Square = FSquare->isChecked();
    s.Padding = FPadding->value();
    s.Extrude = FExtrude->value();
    s.Trim = FTrim->isChecked();
    s.Rotate = FRotate->isChecked();
    // A combo with no current item reports -1, which the clamp turns into the first heuristic. The
    // combo items are in AllPackHeuristics order, so the index maps back to that entry.
    s.Heuristic = AllPackHeuristics[std::clamp(FHeuristic->currentIndex(), 0, 3)];
    p.ArchiveName = S(FRecordName->text().trimmed());
    return p;
}

// Loads a project into the controls with FUpdating raised, so the many setValue and setChecked
// calls do not each trigger a pack. It packs once at the end.
void TAtlasJoinForm::SetProject(const TAtlasProject& p) {
    FUpdating = true;
    FInputs = p.Inputs;
    FInputList->clear();
    for (const std::string& input : FInputs) FInputList->addItem(Q(input));
    // FOutputs keeps the whole project apart from the inputs, which live only in FInputs, mirrored
    // row for row by FInputList.
    FOutputs = p;
    FOutputs.Inputs.clear();
    const TAtlasSettings& s = p.Settings;
    FMaxSize->setValue(s.MaxSize);
    FPowerOfTwo->setChecked(s.PowerOfTwo);
    FSquare->setChecked(s.Square);
    FPadding->setValue(s.Padding);
    FExtrude->setValue(s.Extrude);
    FTrim->setChecked(s.Trim);
    FRotate->setChecked(s.Rotate);
    FHeuristic->setCurrentIndex(static_cast<int>(s.Heuristic));
    // An empty archive name shows as "atlas", so a new project always has a record name.
    FRecordName->setText(p.ArchiveName.empty() ? QStringLiteral("atlas") : Q(p.ArchiveName));
    FUpdating = false;
    Pack();
}

void TAtlasJoinForm::SettingsChanged() {
    if (!FUpdating) Pack();
}

// Clears the atlas first, so a failed collection or build leaves an empty page rather than a stale
// one. With no inputs the build is skipped and the status asks for images. Otherwise the first
// error from collecting or building becomes the status text.
bool TAtlasJoinForm::Pack() {
    FAtlas = {};
    std::string error;
    if (!FInputs.empty()) {
        std::vector<TAtlasSource> sources;
        error = CollectAtlasSources(FInputs, sources);
        // The settings are read from the controls through Project(), so the pack always matches
        // what the window shows.
        if (error.empty()) error = BuildAtlas(sources, Project().Settings, FAtlas);
        if (!error.empty()) FAtlas = {};
    }
    UpdatePageChoice();
    // Shows page 0 explicitly, because UpdatePageChoice changes the combo under FUpdating and so
    // does not move the view.
    FView->ShowPage(&FAtlas, 0);
    if (FInputs.empty()) {
        ShowStatus(QStringLiteral("Add images or folders, or drop them here."));
        return false;
    }
    if (!error.empty()) {
        ShowStatus(Q(error));
        return false;
    }
    // Status example: one 512x256 page with 40 frames and an efficiency of 0.834 reads "40 sprites
    // on 1 page of 512x256, 83.4 % filled".
    const TBitmapEx& first = FAtlas.Pages.front();
    QString pages = FAtlas.Pages.size() == 1 ? QStringLiteral("1 page of %1x%2").arg(first.Width()).arg(first.Height())
                                             : QStringLiteral("%1 pages").arg(FAtlas.Pages.size());
    ShowStatus(QStringLiteral("%1 sprites on %2, %3 % filled.")
                   .arg(FAtlas.Frames.size())
                   .arg(pages)
                   .arg(100.0 * FAtlas.Efficiency(), 0, 'f', 1));
    return true;
}

// Refills the page chooser with one entry per page, such as "Page 2 of 3 (512x512)". The combo is
// enabled only when there is more than one page.
void TAtlasJoinForm::UpdatePageChoice() {
    FUpdating = true;
    FPageChoice->clear();
    for (std::size_t p = 0; p < FAtlas.Pages.size(); ++p)
        FPageChoice->addItem(QStringLiteral("Page %1 of %2 (%3x%4)")
                                 .arg(p + 1)
                                 .arg(FAtlas.Pages.size())
                                 .arg(FAtlas.Pages[p].Width())
                                 .arg(FAtlas.Pages[p].Height()));
    FPageChoice->setEnabled(FAtlas.Pages.size() > 1);
    FUpdating = false;
}

// Selecting the combo entry moves the view through the combo's signal, for tests and screenshots.
void TAtlasJoinForm::ShowPage(int page) { FPageChoice->setCurrentIndex(page); }

void TAtlasJoinForm::ShowStatus(const QString& text) { FStatus->setText(text); }

QString TAtlasJoinForm::StatusText() const { return FStatus->text(); }

// Each path is made absolute before the duplicate check. A file added twice, even once relative
// and once absolute, is listed only once, and empty paths are skipped. It packs even when nothing
// new was added.
void TAtlasJoinForm::AddInputs(const QStringList& paths) {
    for (const QString& path : paths) {
        if (path.isEmpty()) continue;
        const std::string input = S(QFileInfo(path).absoluteFilePath());
        if (std::find(FInputs.begin(), FInputs.end(), input) != FInputs.end()) continue;
        FInputs.push_back(input);
        FInputList->addItem(Q(input));
    }
    Pack();
}

void TAtlasJoinForm::AddFilesClick() {
    QStringList files = FDialogs.OpenFiles(this, QStringLiteral("Add Images"), QString::fromLatin1(ImageFilter));
    files.removeAll(QString());
    if (!files.isEmpty()) AddInputs(files);
}

void TAtlasJoinForm::AddFolderClick() {
    const QString folder = FDialogs.OpenFolder(this, QStringLiteral("Add a Folder of Images"));
    if (!folder.isEmpty()) AddInputs({folder});
}

// Rows are erased from FInputs and the list together, relying on the list mirroring FInputs row
// for row.
void TAtlasJoinForm::RemoveClick() {
    std::vector<int> rows;
    for (const QListWidgetItem* item : FInputList->selectedItems()) rows.push_back(FInputList->row(item));
    if (rows.empty()) return;
    // Erasing the highest rows first keeps the lower indices valid: for rows 1 and 3, row 3 goes
    // first, then row 1 is still where it was.
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows) {
        FInputs.erase(FInputs.begin() + row);
        delete FInputList->takeItem(row);
    }
    Pack();
}

void TAtlasJoinForm::dragEnterEvent(QDragEnterEvent* event) {
    // Only drags that carry URLs are accepted, so text drags show no drop cursor.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TAtlasJoinForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    // Non-local URLs, such as web links, are left out.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
    event->acceptProposedAction();
    FilesDropped(paths);
}

void TAtlasJoinForm::FilesDropped(const QStringList& paths) {
    // Only a single dropped .atlasjoin file, in any letter case, opens as a project. A project
    // dropped along with other files is added as an input like the rest.
    if (paths.size() == 1 && paths[0].endsWith(QStringLiteral(".atlasjoin"), Qt::CaseInsensitive)) {
        OpenProject(paths[0]);
        return;
    }
    AddInputs(paths);
}

void TAtlasJoinForm::OpenProjectClick() {
    const QString path = FDialogs.OpenFile(this, QStringLiteral("Open Project"), QString::fromLatin1(ProjectFilter));
    if (!path.isEmpty()) OpenProject(path);
}

// On a load error the message is shown and the window keeps its current project and title.
bool TAtlasJoinForm::OpenProject(const QString& path) {
    TAtlasProject project;
    if (std::string error = LoadAtlasProject(S(path), project); !error.empty()) {
        FDialogs.Error(this, Q(error));
        return false;
    }
    SetProject(project);
    setWindowTitle(QStringLiteral("AtlasJoin - %1").arg(QFileInfo(path).fileName()));
    return true;
}

void TAtlasJoinForm::SaveProjectClick() {
    const QString path = FDialogs.SaveFile(this, QStringLiteral("Save Project"), QString::fromLatin1(ProjectFilter),
                                           QStringLiteral("atlasjoin"));
    if (!path.isEmpty()) SaveProject(path);
}

// Saving stores Project(), which includes the remembered export paths, so after reopening Re-pack
// can write the same outputs again.
bool TAtlasJoinForm::SaveProject(const QString& path) {
    if (std::string error = SaveAtlasProject(S(path), Project()); !error.empty()) {
        FDialogs.Error(this, Q(error));
        return false;
    }
    setWindowTitle(QStringLiteral("AtlasJoin - %1").arg(QFileInfo(path).fileName()));
    ShowStatus(QStringLiteral("Saved the project %1.").arg(path));
    return true;
}

// Repacks, then writes the PNG and map only if a PNG was exported before, and the archive only if
// one was written before. A failed pack or file export stops the later steps.
void TAtlasJoinForm::RepackClick() {
    if (!Pack()) return;
    if (!FOutputs.OutputPng.empty() && !ExportFiles(Q(FOutputs.OutputPng))) return;
    if (!FOutputs.ArchivePath.empty()) ExportArchive(Q(FOutputs.ArchivePath));
}

void TAtlasJoinForm::ExportFilesClick() {
    const QString path = FDialogs.SaveFile(this, QStringLiteral("Export Atlas"), QString::fromLatin1(PngFilter), QStringLiteral("png"));
    if (!path.isEmpty()) ExportFiles(path);
}

// With no pages the status line already holds the reason, such as a packing error, and it is shown
// as the error.
bool TAtlasJoinForm::ExportFiles(const QString& pngPath) {
    if (FAtlas.Pages.empty()) {
        FDialogs.Error(this, StatusText());
        return false;
    }
    const std::string png = S(pngPath);
    // The map stays where it was written before when the pages go to the same place.
    const std::string json = !FOutputs.OutputJson.empty() && FOutputs.OutputPng == png ? FOutputs.OutputJson
                                                                                       : DefaultAtlasMapPath(png);
    if (std::string error = WriteAtlasFiles(FAtlas, png, json); !error.empty()) {
        FDialogs.Error(this, Q(error));
        return false;
    }
    // Remembered only after a successful write, so Re-pack and saved projects never point at an
    // output that failed.
    FOutputs.OutputPng = png;
    FOutputs.OutputJson = json;
    ShowStatus(QStringLiteral("Wrote %1 page(s) and the map %2.").arg(FAtlas.Pages.size()).arg(Q(json)));
    return true;
}

void TAtlasJoinForm::ExportArchiveClick() {
    // The archive is picked with the open dialog, so an existing archive file is chosen to write
    // into.
    const QString path = FDialogs.OpenFile(this, QStringLiteral("Export into Archive"), QString::fromLatin1(ArchiveFilter));
    if (!path.isEmpty()) ExportArchive(path);
}

bool TAtlasJoinForm::ExportArchive(const QString& archivePath) {
    if (FAtlas.Pages.empty()) {
        FDialogs.Error(this, StatusText());
        return false;
    }
    // The record name is trimmed as in Project(), so the stored name and the saved project agree.
    const std::string name = S(FRecordName->text().trimmed());
    TQrex archive;
    archive.SetFileName(S(archivePath));
    if (!archive.Open()) {
        FDialogs.Error(this, QStringLiteral("Cannot open the archive %1: %2").arg(archivePath, Q(archive.ErrorText())));
        return false;
    }
    if (std::string error = WriteAtlasIntoArchive(archive, FAtlas, name); !error.empty()) {
        FDialogs.Error(this, Q(error));
        return false;
    }
    // Remembered for Re-pack and saving once the atlas is stored.
    FOutputs.ArchivePath = S(archivePath);
    FOutputs.ArchiveName = name;
    ShowStatus(QStringLiteral("Stored %1 page(s) and %2 in %3.").arg(FAtlas.Pages.size()).arg(Q(AtlasMapKey(name)), archivePath));
    return true;
}

} // namespace vx
