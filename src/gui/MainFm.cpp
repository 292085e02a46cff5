// The main window's construction, its list and selection rules, drops and
// the status bar. The commands are in MainFmCommands.cpp.
#include "gui/MainFm.hpp"

#include "gui/AppIcons.hpp"
#include "gui/AuthFm.hpp"
#include "gui/ImageFm.hpp"
#include "gui/ImagePreviewFm.hpp"
#include "gui/PreviewFm.hpp"
#include "gui/QtText.hpp"
#include "gui/RecordListModel.hpp"
#include "gui/nwkProgressBar.hpp"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QPainter>
#include <QProcess>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTableView>

namespace vx {

namespace {

// Grid lines between the cells of the report list.
class TGridDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The default cell is painted first, then its bottom and right edges in a lightened mid
    // colour; since every cell draws its own two edges, the cells together form the grid that
    // setShowGrid(false) turns off. The save and restore keep this pen out of later painting.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        painter->save();
        painter->setPen(option.palette.color(QPalette::Mid).lighter(130));
        painter->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        painter->drawLine(option.rect.topRight(), option.rect.bottomRight());
        painter->restore();
    }
};

// The record list; dragging rows out hands the records over as files. A
// table view rather than a tree: it keeps no item of its own for each row,
// so that an archive of a million records lists at once.
class TRecordListView final : public QTableView {
public:
    // The form is kept so that a drag can ask it for the records as files.
    explicit TRecordListView(TMainForm& form) : FForm(form) {}
    // The widest text of a column among the rows in view; before the list
    // is shown, among as many rows from the top as it would show. (The
    // table's own measure takes every row of a hidden list.)
    int WidestText(int column) const {
        // rowAt(0) is -1 when no row is at the top, as in an empty or not yet laid out list, so
        // the count starts at row 0 then.
        const int first = std::max(rowAt(0), 0);
        // One extra row counts a partly shown last row; with a 200-pixel viewport and 18-pixel
        // rows, 200 / 18 + 1 = 12 rows are measured. The max with 1 keeps a zero row height from
        // dividing by zero.
        const int shown = viewport()->height() / std::max(verticalHeader()->defaultSectionSize(), 1) + 1;
        // The end is clamped to the model, so a list shorter than the view measures only its real
        // rows.
        const int end = std::min(model()->rowCount(), first + shown);
        int widest = 0;
        for (int row = first; row < end; ++row)
            widest = std::max(widest, sizeHintForIndex(model()->index(row, column)).width());
        return widest;
    }
    // True while an editor is open in the list, which is how KeyBeingEdited tells a rename in
    // progress.
    bool Editing() const { return state() == QAbstractItemView::EditingState; }

protected:
    // Home and End go to the first and the last record, as in a list.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        // Any other move keeps the table's own behaviour.
        if (action != MoveHome && action != MoveEnd) return QTableView::moveCursor(action, modifiers);
        // On an empty model End asks for row -1, which gives an invalid index, so the cursor does
        // not move.
        const int row = action == MoveHome ? 0 : model()->rowCount() - 1;
        // The current column is kept; with no current index its column is -1, so column 0 is used.
        return model()->index(row, std::max(currentIndex().column(), 0));
    }
    // The supported actions passed in are ignored: the drag is always copy-only, so the records
    // stay in the archive. A null from RecordsDragData means no record could be extracted, and no
    // drag starts.
    void startDrag(Qt::DropActions) override {
        QMimeData* files = FForm.RecordsDragData();
        if (!files) return;
        auto* drag = new QDrag(this);
        drag->setMimeData(files);
        drag->exec(Qt::CopyAction, Qt::CopyAction);
    }

private:
    TMainForm& FForm;
};

} // namespace

// The build order matters: BuildMenu connects to FListView, so BuildList must run first, and the
// tool bar and menu actions must exist before any Action lookup.
TMainForm::TMainForm(IDialogs& dialogs, QWidget* parent) : QMainWindow(parent), FDialogs(dialogs) {
    setWindowTitle(QStringLiteral("Vornexa Manager v2.0"));
    setWindowIcon(AppIcon(TAppIcon::Application));
    setMinimumWidth(400);
    resize(640, 420);
    Archive.SetOpenMode(opUpdate);
    ProgramPath = QCoreApplication::applicationFilePath();
    ToolFolder = QCoreApplication::applicationDirPath();

    // Hints show in the flat style of the original: dark frame, light face.
    setStyleSheet(QStringLiteral("QToolTip { color: #202020; background-color: #fbfaf7; border: 1px solid #404040; padding: 2px; }"));

    // The tool bar is built before the list and the menu so its actions exist for later lookups by
    // name.
    BuildToolBar();
    BuildList();
    BuildMenu();
    FStatus = new QLabel;
    statusBar()->addWidget(FStatus, 1);
    // The right side: a gauge while a long command runs, the lock while a password is set,
    // and the open archive's file name.
    FProgress = new TNWKGauge;
    FProgress->setObjectName(QStringLiteral("ProgressGauge"));
    FProgress->setFixedSize(160, 16);
    FProgress->SetColorScheme(csSky);
    FProgress->setFocusPolicy(Qt::NoFocus);
    // The gauge stays hidden until StartProgress shows it.
    FProgress->hide();
    statusBar()->addPermanentWidget(FProgress);
    FLockLabel = new QLabel;
    FLockLabel->setPixmap(AppIcon(TAppIcon::Lock).pixmap(16, 16));
    FLockLabel->setToolTip(QStringLiteral("Records are written encrypted with the password that is set."));
    FLockLabel->hide();
    statusBar()->addPermanentWidget(FLockLabel);
    FArchiveLabel = new QLabel;
    statusBar()->addPermanentWidget(FArchiveLabel);
    statusBar()->setSizeGripEnabled(true);
    // The dialogs are made once, parented to the window, and reused; the image form keeps a
    // reference to the preview form, so the preview form is created first.
    FAuthForm = new TAuthForm(this);
    FImagePreviewForm = new TImagePreviewForm(this);
    FImageForm = new TImageForm(FDialogs, *FImagePreviewForm, this);
    FPreviewForm = new TPreviewForm(this);
    // The folder is watched as well as the file, and both signals lead to ArchiveFileTouched; the
    // single-shot timer then runs FollowArchiveFile once for a burst of changes.
    FWatcher = new QFileSystemWatcher(this);
    FFollowTimer = new QTimer(this);
    FFollowTimer->setSingleShot(true);
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, &TMainForm::ArchiveFileTouched);
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, &TMainForm::ArchiveFileTouched);
    connect(FFollowTimer, &QTimer::timeout, this, &TMainForm::FollowArchiveFile);
}

TMainForm::~TMainForm() = default;

// The icon travels as an int and is cast back to TAppIcon. The object name is what Action finds
// later, and the hint serves as both the action's text and its tool tip.
QAction* TMainForm::AddAction(const QString& name, int icon, const QString& hint) {
    auto* action = new QAction(AppIcon(static_cast<TAppIcon>(icon)), hint, this);
    action->setObjectName(name);
    action->setToolTip(hint);
    return action;
}

// The buttons are laid out from one static table in its order; an entry with GroupEnd set is
// followed by a separator.
void TMainForm::BuildToolBar() {
    auto* bar = addToolBar(QStringLiteral("Commands"));
    bar->setObjectName(QStringLiteral("ToolBar"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    struct TButton {
        const char* Name;
        TAppIcon Icon;
        const char* Hint;
        void (TMainForm::*Run)();
        bool GroupEnd;
    };
    static const TButton buttons[] = {
        {"NewButton", TAppIcon::New, "Create a new Qrex archive.", &TMainForm::NewButtonClick, false},
        {"OpenButton", TAppIcon::Open, "Open an existing Qrex archive.", &TMainForm::OpenButtonClick, false},
        {"SecureButton", TAppIcon::Secure, "Archive security settings.", &TMainForm::SecureButtonClick, true},
        {"FileButton", TAppIcon::File, "Add one or more files to the Qrex archive.", &TMainForm::FileButtonClick, false},
        {"ImageButton", TAppIcon::Image, "Add a single image which will be used in 2D rendering to the Qrex archive.",
         &TMainForm::ImageButtonClick, true},
        {"RemoveButton", TAppIcon::Remove, "Remove one or more selected item(s)", &TMainForm::RemoveButtonClick, false},
        {"ExtractButton", TAppIcon::Extract, "Extract one or more selected item(s)", &TMainForm::ExtractButtonClick, false},
        {"PreviewButton", TAppIcon::Preview, "Show record info and/or preview.", &TMainForm::PreviewButtonClick, true},
        {"UpButton", TAppIcon::Up, "Shift the selected items to the top.", &TMainForm::UpButtonClick, false},
        {"DownButton", TAppIcon::Down, "Shift the selected items to bottom.", &TMainForm::DownButtonClick, false},
        {"SortButton", TAppIcon::Sort, "Sort Qrex elements by their corresponding type (fonts, images and so on)",
         &TMainForm::SortButtonClick, true},
        {"FontButton", TAppIcon::Font, "Execute GlyphKit to add Vornexa-compliant fonts to this Qrex archive.",
         &TMainForm::FontButtonClick, false},
        {"AtlasJoinButton", TAppIcon::AtlasJoin,
         "Execute AtlasJoin tool to put several small images into a single big bitmap.", &TMainForm::AtlasJoinButtonClick,
         false},
        {"MeshPortButton", TAppIcon::MeshPort, "Execute MeshPort tool to convert 3D models to Vornexa-compliant meshes.",
         &TMainForm::MeshPortButtonClick, true},
        {"RegisterButton", TAppIcon::Register, "Register Qrex extensions to be opened with this application.",
         &TMainForm::RegisterButtonClick, false},
    };
    for (const auto& b : buttons) {
        QAction* action = AddAction(QString::fromLatin1(b.Name), static_cast<int>(b.Icon), QString::fromLatin1(b.Hint));
        // An entry without a handler would get an action that runs nothing.
        if (b.Run) connect(action, &QAction::triggered, this, b.Run);
        bar->addAction(action);
        if (b.GroupEnd) bar->addSeparator();
    }
    // The loop keeps no pointer to the actions, so the shortcuts are set afterwards by finding the
    // actions by name.
    Action(QStringLiteral("NewButton"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    Action(QStringLiteral("OpenButton"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
}

// The list is a view over TRecordListModel, which reads from Archive; a finished rename comes back
// through KeyEdited to ListViewEdited.
void TMainForm::BuildList() {
    FModel = new TRecordListModel(Archive, this);
    connect(FModel, &TRecordListModel::KeyEdited, this, &TMainForm::ListViewEdited);
    FListView = new TRecordListView(*this);
    FListView->setObjectName(QStringLiteral("ListView"));
    FListView->setModel(FModel);
    FListView->verticalHeader()->hide();
    FListView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have one fixed height, the font's height but at least 16, plus 2; a 13-pixel font gives
    // 18-pixel rows. The Fixed mode spares measuring each row.
    FListView->verticalHeader()->setDefaultSectionSize(std::max(FListView->fontMetrics().height(), 16) + 2);
    FListView->setShowGrid(false); // the delegate draws it
    FListView->setWordWrap(false);
    FListView->setCornerButtonEnabled(false);
    FListView->setTabKeyNavigation(false);
    FListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // A click on an already selected row or the edit key starts a rename in place.
    FListView->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    FListView->setSortingEnabled(false);
    FListView->setItemDelegate(new TGridDelegate(FListView));
    FListView->setContextMenuPolicy(Qt::CustomContextMenu);
    FListView->setDragEnabled(true);
    FListView->setDragDropMode(QAbstractItemView::DragOnly);
    // Mouse tracking makes moves arrive without a button held, so the filter can update the
    // commands as the pointer moves.
    FListView->setMouseTracking(true);
    // The viewport is filtered for mouse moves and the view itself for keys; eventFilter tells the
    // two apart.
    FListView->viewport()->installEventFilter(this);
    FListView->installEventFilter(this);
    QHeaderView* header = FListView->horizontalHeader();
    header->setSectionsClickable(false);
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setStretchLastSection(false);
    // A double click on a column's edge fits it to the rows in view only, as
    // FitColumns does: measuring a thousand more rows is slow and fits rows
    // the user does not see.
    header->setResizeContentsPrecision(0);
    // The list has six columns; SelectRows also treats column 5 as the last.
    for (int c = 0; c < 6; ++c) FListView->setColumnWidth(c, TRecordListModel::ColumnWidths[c]);
    setCentralWidget(FListView);
    // The window, not the list, takes dropped files; see dragEnterEvent and dropEvent.
    setAcceptDrops(true);
}

// The object names given here are the ones EnableSelectionCommands switches on and off.
void TMainForm::BuildMenu() {
    FPopup = new QMenu(this);
    auto* rename = FPopup->addAction(QStringLiteral("Re&name record"));
    rename->setObjectName(QStringLiteral("RenameRecord1"));
    auto* view = FPopup->addAction(QStringLiteral("&View record"));
    view->setObjectName(QStringLiteral("ViewRecord1"));
    FPopup->addSeparator();
    auto* remove = FPopup->addAction(QStringLiteral("&Remove item(s)"));
    remove->setObjectName(QStringLiteral("RemoveItems1"));
    auto* extract = FPopup->addAction(QStringLiteral("&Extract item(s)"));
    extract->setObjectName(QStringLiteral("ExtractItems1"));
    connect(rename, &QAction::triggered, this, &TMainForm::ChangeKeyClick);
    connect(view, &QAction::triggered, this, &TMainForm::PreviewButtonClick);
    connect(remove, &QAction::triggered, this, &TMainForm::RemoveButtonClick);
    connect(extract, &QAction::triggered, this, &TMainForm::ExtractButtonClick);
    FPopup->addSeparator();
    auto* verify = FPopup->addAction(QStringLiteral("Verify records"));
    verify->setObjectName(QStringLiteral("VerifyRecords1"));
    connect(verify, &QAction::triggered, this, &TMainForm::VerifyRecordsClick);
    connect(FListView, &QWidget::customContextMenuRequested, this, &TMainForm::OpenPopupMenu);
}

// The commands' enabled state is refreshed first, so the menu matches the selection; the point is
// in viewport coordinates and is mapped to the screen.
void TMainForm::OpenPopupMenu(const QPoint& at) {
    PopupMenu1Popup();
    FPopup->popup(FListView->viewport()->mapToGlobal(at));
}

// findChild searches all descendants, so it finds both the tool bar actions parented to the window
// and the menu actions parented to the pop-up menu. Callers use the result without checking for
// null, so every name they pass must be one given in BuildToolBar or BuildMenu.
QAction* TMainForm::Action(const QString& name) const {
    if (auto* action = findChild<QAction*>(name)) return action;
    return nullptr;
}

// Every archive and selection command starts disabled; a non-empty argument is opened as an
// archive.
void TMainForm::FormCreate(const QString& argument) {
    EnableArchiveCommands(false);
    EnableSelectionCommands(false);
    if (!argument.isEmpty()) OpenArchive(argument);
}

// FListView is declared as a QTableView but BuildList always creates a TRecordListView, which
// makes this cast hold.
bool TMainForm::KeyBeingEdited() const { return static_cast<const TRecordListView*>(FListView)->Editing(); }

QString TMainForm::StatusText() const { return FStatus->text(); }

// The leading space keeps the text off the bar's edge. The label is repainted at once and pending
// events are processed without user input, so the text shows during a long command while clicks
// and keys wait.
void TMainForm::ShowStatus(const QString& text) {
    FStatus->setText(QStringLiteral(" ") + text);
    FStatus->repaint();
    emit StatusShown(text);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The watch is moved only when the resolved archive path differs from the watched one, for example
// after another archive is opened.
void TMainForm::RefreshList() {
    FModel->Refresh();
    FitColumns();
    UpdateArchiveLabel();
    if (FWatchedFile != WatchedPath()) WatchArchiveFile();
}

// The label shows only the file name and the tool tip the whole path; with no archive open both
// are empty and the lock stays hidden.
void TMainForm::UpdateArchiveLabel() {
    const QString path = QString::fromUtf8(Archive.FileName());
    FArchiveLabel->setText(QFileInfo(path).fileName());
    FArchiveLabel->setToolTip(path);
    FLockLabel->setVisible(!path.isEmpty() && Archive.HasKey());
}

QString TMainForm::ArchiveLabelText() const { return FArchiveLabel->text(); }
bool TMainForm::LockShown() const { return !FLockLabel->isHidden(); }

void TMainForm::StartProgress() {
    FProgress->SetPosition(0);
    FProgress->show();
}

// The gauge takes a fraction from 0 to 1: 3 of 12 gives 0.25. A total of zero or less counts as
// finished, 1.0. It is repainted now rather than at the next paint.
void TMainForm::SetProgress(int done, int total) {
    FProgress->SetPosition(total > 0 ? static_cast<double>(done) / total : 1.0);
    FProgress->repaint();
}

void TMainForm::EndProgress() { FProgress->hide(); }

void TMainForm::FitColumns() {
    // Columns open at the given widths and grow to their widest visible text, so that no
    // size is cut ("2,929.…"); they never shrink, which keeps a width the user chose.
    for (int c = 0; c < FModel->columnCount(); ++c) {
        // The wanted width is the largest of the column's default width, its widest visible text
        // and the header's own hint.
        const int wanted = std::max({TRecordListModel::ColumnWidths[c], static_cast<const TRecordListView*>(FListView)->WidestText(c),
                                     FListView->horizontalHeader()->sectionSizeHint(c)});
        if (FListView->columnWidth(c) < wanted) FListView->setColumnWidth(c, wanted);
    }
}

// These commands need an open archive.
void TMainForm::EnableArchiveCommands(bool on) {
    for (const char* name : {"FileButton", "ImageButton", "SortButton", "FontButton", "SecureButton"})
        Action(QString::fromLatin1(name))->setEnabled(on);
}

void TMainForm::EnableSelectionCommands(bool on) {
    for (const char* name :
         {"RemoveButton", "ExtractButton", "UpButton", "DownButton", "RemoveItems1", "ExtractItems1", "VerifyRecords1"})
        Action(QString::fromLatin1(name))->setEnabled(on);
    // Preview and rename act on one record, so they are enabled only when exactly one row is
    // selected.
    const bool single = on && SelectedRows().size() == 1;
    Action(QStringLiteral("PreviewButton"))->setEnabled(single);
    Action(QStringLiteral("RenameRecord1"))->setEnabled(single);
}

std::vector<int> TMainForm::SelectedRows() const {
    // From the selection's ranges, not by asking each of a million rows.
    std::vector<int> rows;
    // selectedRows lists only rows whose every column is selected, which SelectRows always
    // ensures; the rows come back sorted ascending.
    for (const QModelIndex& row : FListView->selectionModel()->selectedRows()) rows.push_back(row.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Each row is added as its own range across columns 0 to 5, and ClearAndSelect replaces whatever
// was selected before.
void TMainForm::SelectRows(const std::vector<int>& rows) {
    QItemSelection selection;
    for (const int r : rows) selection.select(FModel->index(r, 0), FModel->index(r, 5));
    FListView->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Moving the pointer and opening the menu both bring the commands in line with the current
// selection.
void TMainForm::ListViewMouseMove() { EnableSelectionCommands(!SelectedRows().empty()); }
void TMainForm::PopupMenu1Popup() { EnableSelectionCommands(!SelectedRows().empty()); }

// One flag per row, so that moving records can move their flags with them through SwapSelection
// and RestoreSelection can select them again.
void TMainForm::SaveSelection() {
    FSelection.assign(static_cast<std::size_t>(FModel->rowCount()), false);
    for (const int r : SelectedRows()) FSelection[static_cast<std::size_t>(r)] = true;
}

void TMainForm::SwapSelection(int i, int j) {
    // vector<bool> hands out proxy references, so its static swap is used to exchange the two
    // flags.
    std::vector<bool>::swap(FSelection[static_cast<std::size_t>(i)], FSelection[static_cast<std::size_t>(j)]);
}

void TMainForm::RestoreSelection() {
    std::vector<int> rows;
    // Flags past the current row count are dropped, so removing rows cannot select a row that no
    // longer exists.
    for (std::size_t i = 0; i < FSelection.size() && static_cast<int>(i) < FModel->rowCount(); ++i)
        if (FSelection[i]) rows.push_back(static_cast<int>(i));
    SelectRows(rows);
    // The focus goes back to the list so keyboard work continues on the restored selection.
    FListView->setFocus();
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    // This falls through; mouse moves are never consumed here.
    if (watched == FListView->viewport() && event->type() == QEvent::MouseMove) ListViewMouseMove();
    if (watched == FListView && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete removes the selection, unless a key is being edited.
        if (key->key() == Qt::Key_Delete && !SelectedRows().empty() && QApplication::focusWidget() == FListView) {
            RemoveButtonClick();
            return true;
        }
        // Shift+F10 opens the pop-up menu from the keyboard, as the Menu key does.
        if (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) {
            // visualRect is in viewport coordinates, which OpenPopupMenu expects; without a
            // current row the menu opens at the viewport's top-left corner.
            const QRect current = FListView->visualRect(FListView->currentIndex());
            OpenPopupMenu(current.isValid() ? current.bottomLeft() : QPoint(0, 0));
            return true;
        }
    }
    // Every other event goes on to the window's default handling.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    // Records dragged out of the list are not dropped back in as files.
    if (event->source() == FListView) return;
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    QStringList paths;
    // URLs that are not local files are skipped; the drop is still accepted, and an empty path
    // list then does nothing.
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile(); // whole paths, however long
    event->acceptProposedAction();
    FilesDropped(paths);
}

void TMainForm::FilesDropped(const QStringList& paths) {
    QStringList files;
    for (const QString& path : paths) {
        // Only a first file can open an archive; the rest of that drop is ignored.
        if (files.isEmpty() && path.endsWith(QStringLiteral(".qrex"), Qt::CaseInsensitive)) {
            setWindowTitle(path);
            OpenArchive(path);
            return;
        }
        files << path;
    }
    // All the other paths go to AddFiles together, in the drop's order.
    if (!files.isEmpty()) AddFiles(files);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The flag is set before the kill so that the wait on GlyphKit sees the window closing when
    // the process ends.
    FClosing = true; // ends a wait for GlyphKit
    if (FGlyphKit) FGlyphKit->kill();
    QMainWindow::closeEvent(event);
}

}  // namespace vx
