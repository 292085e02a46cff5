/*
 * Qt Test cases drive the main window over qrex archives in a temporary folder. They cover
 * opening, listing, renaming, moving, removing, adding, extracting, verifying and dragging
 * records, along with the security dialog, desktop registration and following changes that another
 * process makes to the open archive. init builds a fresh TempDir, TFakeDialogs and TMainForm
 * before each case, and cleanup deletes them in the reverse order, so the form never outlives the
 * dialogs it was given. The helpers write archives with TQrex, start the qrex tool and read keys
 * back from the archive, the list model and the selection. Cases that follow progress listen to
 * StatusShown.
 */
#include "gui/ApplicationTitle.hpp"
#include "gui/AppIcons.hpp"
#include "gui/AuthFm.hpp"
#include "gui/QtText.hpp"
#include "gui/RecordListModel.hpp"
#include "gui/nwkProgressBar.hpp"
#include "tasks/ImageTasks.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "gui/MainFm.hpp"
#include "support/TempDir.hpp"
#include "support/FakeDialogs.hpp"

#include <sys/stat.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTableView>

#include <fstream>
#include <memory>

using namespace vx;

namespace {

// Turns std::string paths into QString.
QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

class MainFmTest : public QObject {
    Q_OBJECT

    TempDir* Dir = nullptr;
    // Created in init and deleted in cleanup for each case; only valid while a case runs.
    TFakeDialogs* Dialogs = nullptr;
    TMainForm* Form = nullptr;

    // Opens a.qrex in the temp folder with opOverwrite, so the file is created or emptied, then
    // switches to update for the writes. Keys are "0" to "records - 1", each with the one byte
    // "x". Record 0 gets type 1 and the others type 2. Every call reuses the same path.
    QString ArchiveWith(int records) {
        const std::string path = *Dir / "a.qrex";
        TQrex a;
        a.SetFileName(path);
        a.SetOpenMode(opOverwrite);
        a.Open();
        a.SetOpenMode(opUpdate);
        for (int i = 0; i < records; ++i) a.WriteRecord(std::to_string(i), "x", 1, static_cast<std::uint16_t>(i == 0 ? 1 : 2));
        return Q(path);
    }
    // An empty archive with these records (key, one byte of data, type).
    QString ArchiveHolding(const std::vector<std::pair<std::string, std::uint16_t>>& records) {
        // Starts from an emptied a.qrex, then writes each record with the first byte of its key as
        // its data.
        const QString path = ArchiveWith(0);
        TQrex a;
        a.SetFileName(path.toStdString());
        a.Open();
        for (const auto& [key, type] : records) a.WriteRecord(key, key.data(), 1, type);
        return path;
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        // The order here is the archive's, which is the one the move and remove cases check.
        for (int i = 0; i < Form->Archive.RecordCount(); ++i) keys.push_back(Form->Archive.RecordKey(i));
        return keys;
    }
    // Action looks the control up by name, so a misspelt name fails in the lookup rather than
    // reading as disabled.
    bool Enabled(const char* name) const { return Form->Action(QString::fromLatin1(name))->isEnabled(); }
    QStringList ListedKeys() const {
        QStringList keys;
        // Reads the keys from column 0 of the list model, as the window shows them.
        for (int r = 0; r < Form->ListView()->model()->rowCount(); ++r) keys << Form->ListView()->model()->index(r, 0).data().toString();
        return keys;
    }
    QStringList SelectedKeys() const {
        QStringList keys;
        // Maps the selected row numbers through the archive, so the result follows the archive's
        // current order.
        for (const int r : Form->SelectedRows()) keys << Q(Form->Archive.RecordKey(r));
        return keys;
    }
    QString CurrentKey() const {
        const QModelIndex current = Form->ListView()->currentIndex();
        // Empty when the list has no current index, for example after the current record was
        // removed.
        return current.isValid() ? current.data().toString() : QString();
    }
    // Another program at work on the archive: the qrex tool.
    static void RunQrex(const QStringList& arguments) {
        QProcess qrex;
        // QREX_PATH names the qrex tool. A failing QVERIFY leaves only this helper, but the
        // failure is already recorded for the case; stderr becomes the failure message.
        qrex.start(QStringLiteral(QREX_PATH), arguments);
        QVERIFY(qrex.waitForFinished(20000));
        QVERIFY2(qrex.exitCode() == 0, qPrintable(qrex.readAllStandardError()));
    }
    // Opens an archive of the records a, b, c and d with b and d selected and d current.
    QString OpenWithSelection() {
        // Rows 1 and 3 are b and d. NoUpdate makes d current without touching that selection.
        const QString path = ArchiveHolding({{"a", 2}, {"b", 2}, {"c", 2}, {"d", 2}});
        Form->OpenArchive(path);
        Form->SelectRows({1, 3});
        Form->ListView()->selectionModel()->setCurrentIndex(Form->ListView()->model()->index(3, 0), QItemSelectionModel::NoUpdate);
        return path;
    }

private slots:
    void init() {
        // Set before the form is built, so every archive access in the case uses it.
        TFileStream::SetLockWait(0);
        Dir = new TempDir;
        Dialogs = new TFakeDialogs;
        Form = new TMainForm(*Dialogs);
        // Both homes point into the temp folder, so registration writes only there.
        Form->DataHome = Q(*Dir / "xdg");
        Form->ConfigHome = Q(*Dir / "config");
    }
    void cleanup() {
        delete Form;
        delete Dialogs;
        delete Dir;
    }

    void availabilityAtStartAndAfterOpen() {
        // An empty path opens nothing: only the actions that need no archive are enabled.
        Form->FormCreate(QString());
        QVERIFY(Enabled("NewButton") && Enabled("OpenButton") && Enabled("AtlasJoinButton") && Enabled("MeshPortButton") &&
                Enabled("RegisterButton"));
        for (const char* name : {"SecureButton", "FileButton", "ImageButton", "RemoveButton", "ExtractButton", "PreviewButton",
                                 "UpButton", "DownButton", "SortButton", "FontButton"})
            QVERIFY2(!Enabled(name), name);
        QCOMPARE(Form->windowTitle(), QStringLiteral("Vornexa Manager v2.0"));

        Form->OpenArchive(ArchiveWith(3));
        QVERIFY(Enabled("FileButton") && Enabled("SortButton") && Enabled("SecureButton") && Enabled("FontButton"));
        QCOMPARE(Form->ListView()->model()->rowCount(), 3);
        // Selecting does not change the buttons until the mouse moves over the list.
        Form->SelectRows({1});
        QVERIFY(!Enabled("RemoveButton"));
        QTest::mouseMove(Form->ListView()->viewport(), QPoint(5, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(6, 6), QPointF(6, 6), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(Form->ListView()->viewport(), &move);
        QVERIFY(Enabled("RemoveButton") && Enabled("PreviewButton") && Enabled("RenameRecord1"));
        // With two rows selected, Remove stays on but Preview needs exactly one record.
        Form->SelectRows({0, 1});
        QApplication::sendEvent(Form->ListView()->viewport(), &move);
        QVERIFY(Enabled("RemoveButton") && !Enabled("PreviewButton"));
    }

    void openFailures() {
        // A path that does not exist is reported once at start.
        Form->FormCreate(Q(*Dir / "missing.qrex"));
        QCOMPARE(Dialogs->Shown, QStringList{"error: The specified file or path is invalid."});
        // A file that starts like an archive but cannot be opened gives the open error and leaves
        // the archive actions off.
        WriteText(*Dir / "bad.qrex", "Qrex\xff\xff\xff\x7f");
        Form->OpenArchive(Q(*Dir / "bad.qrex"));
        QCOMPARE(Dialogs->Shown.last(), QStringLiteral("error: Failed opening the specified file."));
        QVERIFY(!Enabled("FileButton"));
        // NewButtonClick takes NextFile and empties the two-record archive already there, so the
        // list shows 0 rows.
        Dialogs->NextFile = ArchiveWith(2);
        Form->NewButtonClick(); // replaces the existing archive
        QCOMPARE(Form->ListView()->model()->rowCount(), 0);
        QVERIFY(Enabled("FileButton"));
    }

    void removeAsksAndCounts() {
        Form->OpenArchive(ArchiveWith(5));
        Form->SelectRows({1});
        // A declined confirmation removes nothing and leaves the status empty. The text says
        // "record" for one and "records" for more.
        Dialogs->Answer = false;
        Form->RemoveButtonClick();
        QCOMPARE(Dialogs->Shown.last(), QStringLiteral("confirm: Are you sure want to delete 1 record?"));
        QCOMPARE(Form->Archive.RecordCount(), 5);
        QCOMPARE(Form->StatusText(), QString());
        Dialogs->Answer = true;
        Form->SelectRows({0, 2, 4});
        Form->RemoveButtonClick();
        QCOMPARE(Dialogs->Shown.last(), QStringLiteral("confirm: Are you sure want to delete 3 records?"));
        // The status text starts with a space. Removing rows 0, 2 and 4 of "0" to "4" leaves "1"
        // and "3".
        QCOMPARE(Form->StatusText(), QStringLiteral(" Removed 3 records."));
        QCOMPARE(Keys(), (std::vector<std::string>{"1", "3"}));
    }

    void upAndDownMoveTheSelection() {
        Form->OpenArchive(ArchiveWith(5));
        Form->SelectRows({2, 3});
        // Rows 2 and 3 each move up one past "1", and the selection follows them to rows 1 and 2.
        Form->UpButtonClick();
        QCOMPARE(Keys(), (std::vector<std::string>{"0", "2", "3", "1", "4"}));
        QCOMPARE(Form->SelectedRows(), (std::vector<int>{1, 2}));

        Form->OpenArchive(ArchiveWith(5));
        Form->SelectRows({1, 3});
        // Rows 1 and 3 move down one: "0","1","2","3","4" becomes "0","2","1","4","3", with the
        // selection at 2 and 4.
        Form->DownButtonClick();
        QCOMPARE(Keys(), (std::vector<std::string>{"0", "2", "1", "4", "3"}));
        QCOMPARE(Form->SelectedRows(), (std::vector<int>{2, 4}));
        // Row 4 is in the selection, so the whole move is refused and row 2 does not move either.
        Form->DownButtonClick(); // the last row is selected: nothing happens
        QCOMPARE(Keys(), (std::vector<std::string>{"0", "2", "1", "4", "3"}));

        Form->SelectRows({0});
        // Row 0 cannot go up, so the order stays.
        Form->UpButtonClick();
        QCOMPARE(Keys(), (std::vector<std::string>{"0", "2", "1", "4", "3"}));
    }

    void renameConflictUndoesTheEdit() {
        const QString path = ArchiveHolding({{"Hero", 2}});
        Form->OpenArchive(path);
        auto* model = Form->ListView()->model();
        // The only record, "Hero", clashes with "hero" regardless of case. setData returns false
        // and the cell shows "Hero" again.
        QVERIFY(!model->setData(model->index(0, 0), QStringLiteral("hero")));
        QCOMPARE(Dialogs->Shown.last(), QStringLiteral("error: This record key is already in use."));
        QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("Hero"));
        QVERIFY(model->setData(model->index(0, 0), QStringLiteral("Villain")));
        QCOMPARE(Keys(), (std::vector<std::string>{"Villain"}));
    }

    void dropsAddOrOpen() {
        Form->OpenArchive(ArchiveWith(0));
        WriteText(*Dir / "a.txt", "a");
        const std::string other = *Dir / "b.qrex";
        {
            TQrex b;
            b.SetFileName(other);
            b.Open();
        }
        // When the first dropped path is not an archive, every path is added as a record,
        // including b.qrex.
        Form->FilesDropped({Q(*Dir / "a.txt"), Q(other)});
        QCOMPARE(Keys(), (std::vector<std::string>{"a.txt", "b.qrex"}));
        // Dropped first, an archive whose extension is upper case is opened instead: the title
        // becomes its path, and a.txt is not added.
        QFile::copy(Q(other), Q(*Dir / "B.QREX"));
        Form->FilesDropped({Q(*Dir / "B.QREX"), Q(*Dir / "a.txt")});
        QCOMPARE(Form->windowTitle(), Q(*Dir / "B.QREX"));
        QCOMPARE(Form->Archive.RecordCount(), 0);
    }

    void addFilesStopsAtTheFirstError() {
        Form->OpenArchive(ArchiveWith(0));
        WriteText(*Dir / "one", "1");
        WriteText(*Dir / "empty", "");
        WriteText(*Dir / "two", "2");
        WriteText(*Dir / "three", "3");
        // Declared outside the handler so that the lock lasts until it is reset below.
        std::unique_ptr<TFileStream> lock;
        // Another program takes the archive while the second file is added.
        connect(Form, &TMainForm::StatusShown, this, [&](const QString& text) {
            if (text == QStringLiteral("Adding two..."))
                lock = TFileStream::Open(Form->Archive.FileName(), TFileAccess::ReadWrite, TFileShare::Exclusive);
        });
        Form->AddFiles({Q(*Dir / "one"), Q(*Dir / "empty"), Q(*Dir / "two"), Q(*Dir / "three")});
        QCOMPARE(Dialogs->Shown, QStringList{"error: Failed writing to Qrex: two! (archive is locked by another program)"});
        QCOMPARE(Form->StatusText(), QStringLiteral(" 1 files added."));
        // Released before Keys reopens the archive for reading.
        lock.reset();
        QCOMPARE(Keys(), (std::vector<std::string>{"one"}));
    }

    void extractionStaysInTheFolder() {
        const QString path = ArchiveHolding({{"../escape.txt", 2}, {"fine.txt", 2}, {"font", 3}});
        Form->OpenArchive(path);
        Form->SelectRows({0, 1, 2});
        // All three records are selected. The key that leads out of the folder is refused by file
        // name alone, yet the status counts 3 items.
        Form->ExtractButtonClick();
        QCOMPARE(Dialogs->Shown, QStringList{"error: Failed to open file escape.txt for writing."});
        QCOMPARE(Form->StatusText(), QStringLiteral(" Extracted 3 item(s)."));
        // Nothing is written above the temp folder.
        QVERIFY(!QFile::exists(Q(Dir->Path() + "/../escape.txt")));
        QCOMPARE(ReadBytes(*Dir / "fine.txt"), Bytes("f")); // one byte: the first of the key
    }

    void securityDialogTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("base64");
        QTest::addColumn<QString>("bits");
        QTest::addColumn<bool>("accept");
        // A plain key has 8 bits per character: 15 characters are 120 bits, below 128 and so weak.
        // 56 characters are the maximum of 448 bits. 57 characters are 456 - 448 = 8 bits over,
        // and 76 characters are 608 - 448 = 160 bits over, which disables Accept.
        QTest::newRow("15 characters") << QString(15, 'x') << false << "Key Length: 120 bits (weak)" << true;
        QTest::newRow("16 characters") << QString(16, 'x') << false << "Key Length: 128 bits" << true;
        QTest::newRow("56 characters") << QString(56, 'x') << false << "Key Length: 448 bits" << true;
        QTest::newRow("57 characters") << QString(57, 'x') << false << "The key exceeds maximum size by 8 bits" << false;
        QTest::newRow("76 characters") << QString(76, 'x') << false << "The key exceeds maximum size by 160 bits" << false;
        // In Base64 each whole group of 4 characters gives 3 bytes. "YWJ" has no whole group, so
        // nothing is protected, and 4 characters give 24 bits. 76 characters are 19 groups, or 57
        // bytes. One "=" at the end drops a byte, giving 56 bytes.
        QTest::newRow("Base64, no whole group") << "YWJ" << true << "The content will be unprotected." << true;
        QTest::newRow("Base64, one group") << "YWJj" << true << "Key Length: 24 bits (weak)" << true;
        QTest::newRow("Base64, 57 bytes") << QString(76, 'A') << true << "The key exceeds maximum size by 8 bits" << false;
        QTest::newRow("Base64, 56 bytes") << QString(75, 'A') + "=" << true << "Key Length: 448 bits" << true;
    }

    void securityDialogTexts() {
        QFETCH(QString, text);
        QFETCH(bool, base64);
        QFETCH(QString, bits);
        QFETCH(bool, accept);
        TAuthForm& auth = *Form->AuthForm();
        auth.Base64Box()->setChecked(base64);
        // Setting the text alone updates the label and the Accept button.
        auth.PassEdit()->setText(text);
        QCOMPARE(auth.BitsLabel()->text(), bits);
        QCOMPARE(auth.AcceptButton()->isEnabled(), accept);
    }

    void securityDialogHandsTheKeyOver() {
        TAuthForm& auth = *Form->AuthForm();
        // Accept hands the key over; the next showing starts empty, and Accept then removes the key.
        auth.FArchive = &Form->Archive;
        auth.Base64Box()->setChecked(false);
        auth.PassEdit()->setText(QStringLiteral("swordfish"));
        auth.AcceptButtonClick();
        QVERIFY(Form->Archive.HasKey());
        // Showing the dialog again empties the field. Accepting that empty field removes the key.
        auth.FormShow();
        QCOMPARE(auth.BitsLabel()->text(), QStringLiteral("The content will be unprotected."));
        auth.AcceptButtonClick();
        QVERIFY(!Form->Archive.HasKey());
    }

    void glyphKitAddsFonts() {
        Form->OpenArchive(ArchiveWith(1));
        // The program in GLYPHKIT_DIR appends "added.font" of type 3 after the existing record.
        // The list shows that type as "Font".
        Form->ToolFolder = QStringLiteral(GLYPHKIT_DIR);
        Form->FontButtonClick();
        QCOMPARE(Dialogs->Shown, QStringList());
        QCOMPARE(Keys(), (std::vector<std::string>{"0", "added.font"}));
        QCOMPARE(Form->ListView()->model()->index(1, 1).data().toString(), QStringLiteral("Font"));
        // In a folder without the program, the click reports a failure.
        Form->ToolFolder = Q(Dir->Path());
        Form->FontButtonClick();
        QCOMPARE(Dialogs->Shown, QStringList{"error: Failed executing GlyphKit!"});
    }

    void missingCompanionsAreReported() {
        // Each tool reports its own message, in the order clicked.
        Form->ToolFolder = Q(Dir->Path());
        Form->AtlasJoinButtonClick();
        Form->MeshPortButtonClick();
        QCOMPARE(Dialogs->Shown, (QStringList{"error: AtlasJoin is not installed beside Vornexa Manager.",
                                              "error: MeshPort is not installed beside Vornexa Manager."}));
    }

    void columnsFitTheirTexts() {
        const QString path = ArchiveWith(0);
        TQrex a;
        a.SetFileName(path.toStdString());
        a.Open();
        // Three million bytes make a size with many digits, and the key is longer than its column.
        const std::string big(3'000'000, 'x'); // sizes of many digits
        a.WriteRecord("a record key that is rather longer than the column", big.data(),
                      static_cast<std::int32_t>(big.size()), 2);
        Form->resize(900, 400);
        Form->OpenArchive(path);
        QTableView* list = Form->ListView();
        // Each of the 6 columns must be at least its default width and wider than the text it
        // shows.
        for (int c = 0; c < 6; ++c) {
            const QString text = list->model()->index(0, c).data().toString();
            const QByteArray where = "column " + QByteArray::number(c) + ": " + text.toUtf8();
            QVERIFY2(list->columnWidth(c) >= TRecordListModel::ColumnWidths[c], where);
            QVERIFY2(list->columnWidth(c) > list->fontMetrics().horizontalAdvance(text), where);
        }
    }

    void shiftF10OpensThePopupMenu() {
        Form->OpenArchive(ArchiveWith(3));
        Form->show();
        Form->SelectRows({1});
        Form->ListView()->setCurrentIndex(Form->ListView()->model()->index(1, 0));
        Form->ListView()->setFocus();
        // Shift+F10 on the list opens the popup menu. QTRY_VERIFY waits for it to show.
        QTest::keyClick(Form->ListView(), Qt::Key_F10, Qt::ShiftModifier);
        QTRY_VERIFY(Form->FPopup->isVisible());
        QVERIFY(Enabled("RenameRecord1")); // evaluated as the menu opens
        // Hidden so that the menu does not stay open.
        Form->FPopup->hide();
    }

    void homeAndEndGoToTheFirstAndTheLastRecord() {
        Form->OpenArchive(ArchiveWith(3));
        Form->show();
        QTableView* list = Form->ListView();
        // Starting in column 2 shows that End goes to the last row whatever the column. End also
        // selects the row it reaches.
        list->setCurrentIndex(list->model()->index(1, 2));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), 2);
        QCOMPARE(Form->SelectedRows(), (std::vector<int>{2}));
        QTest::keyClick(list, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(list->currentIndex().row(), 0);
    }

    void disabledIconsLookDisabled() {
        // The mean alpha of a disabled icon is well below that of the enabled one.
        const auto meanAlpha = [](const QPixmap& pixmap) {
            // Converts to ARGB32 and averages the alpha over all pixels. A disabled icon must
            // average under half of the normal one at 24 pixels.
            const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
            qint64 sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
            return static_cast<double>(sum) / (image.width() * image.height());
        };
        for (const TAppIcon icon : {TAppIcon::Up, TAppIcon::Down, TAppIcon::Remove}) {
            const QIcon i = AppIcon(icon);
            QVERIFY(meanAlpha(i.pixmap(24, QIcon::Disabled)) < 0.5 * meanAlpha(i.pixmap(24, QIcon::Normal)));
        }
    }

    void messageBoxesKeepTheirLines() {
        // The real box: every line of the power-of-two warning is shown whole, on one line.
        const QString text = MessageText(NotPowerOfTwoText);
        // "no box" stays as the failure unless a box with the label is found. A box without the
        // label is closed so that Warning can return.
        QString failure = QStringLiteral("no box");
        // The zero-delay timer fires once Warning's modal loop is running, so the box is the
        // active modal widget.
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            auto* label = box ? box->findChild<QLabel*>(QStringLiteral("MessageText")) : nullptr;
            if (!label) {
                if (box) box->close();
                return;
            }
            failure.clear();
            if (label->wordWrap()) failure = QStringLiteral("wraps");
            for (const QString& line : text.split(QLatin1Char('\n')))
                if (label->fontMetrics().horizontalAdvance(line) > label->contentsRect().width()) failure = line;
            QTest::keyClick(box, Qt::Key_Escape);
        });
        TQtDialogs dialogs;
        // Escape in the box makes Warning return false.
        QVERIFY(!dialogs.Warning(Form, text)); // Escape answers No
        QCOMPARE(failure, QString());
    }

    void statusBarShowsTheArchiveAndTheLock() {
        // Without an archive, the label is empty. With one, it shows only the file name.
        QCOMPARE(Form->ArchiveLabelText(), QString());
        Form->OpenArchive(ArchiveWith(1));
        QCOMPARE(Form->ArchiveLabelText(), QStringLiteral("a.qrex"));
        QVERIFY(!Form->LockShown());
        const auto setPassword = [&](const QString& text) {
            // The timer fires inside SecureButtonClick's modal loop: it fills in the password,
            // applies it and closes the dialog.
            QTimer::singleShot(0, this, [&, text] {
                Form->AuthForm()->PassEdit()->setText(text);
                Form->AuthForm()->AcceptButtonClick();
                Form->AuthForm()->accept();
            });
            Form->SecureButtonClick();
        };
        setPassword(QStringLiteral("secret"));
        QVERIFY(Form->LockShown());
        // An empty password removes the key and the lock mark.
        setPassword(QString());
        QVERIFY(!Form->LockShown());
        QCOMPARE(Form->StatusText(), QString()); // the Part's status text is untouched
    }

    void dragOutExtractsIntoItsOwnFolder() {
        // The image record is added after these three, so the four rows are the text file, the key
        // leading out, the font and the image.
        const QString path = ArchiveHolding({{"notes.txt", 2}, {"../escape.txt", 2}, {"face.font", 3}});
        TBitmapEx strip(64, 32);
        strip.Fill(0x80FF0000);
        QVERIFY(SaveImageFile(*Dir / "Ball.png", strip));
        TImageOptions image;
        image.SourcePath = *Dir / "Ball.png";
        image.Key = "ball.image";
        image.PatternSize = {32, 32};
        image.TextureSize = {64, 32};
        TQrex a;
        a.SetFileName(path.toStdString());
        a.Open();
        QCOMPARE(Q(AddImageRecord(a, image)), QString());
        Form->OpenArchive(path);
        Form->SelectRows({0, 1, 2, 3});
        // Building the drag data extracts the files first: the refused key reports its error
        // there.
        std::unique_ptr<QMimeData> data(Form->RecordsDragData());
        QVERIFY(data);
        // The key leading out of the folder is refused as extraction refuses it; the font is skipped.
        QCOMPARE(Dialogs->Shown, QStringList{"error: Failed to open file escape.txt for writing."});
        const QList<QUrl> urls = data->urls();
        // Two files result: notes.txt and the image, saved as ball.png. Both are in one folder
        // outside the temp folder.
        QCOMPARE(urls.size(), 2);
        const QString text = urls[0].toLocalFile(), png = urls[1].toLocalFile();
        QCOMPARE(QFileInfo(text).fileName(), QStringLiteral("notes.txt"));
        QCOMPARE(QFileInfo(png).fileName(), QStringLiteral("ball.png"));
        QCOMPARE(QFileInfo(text).absolutePath(), QFileInfo(png).absolutePath());
        QVERIFY(!QFileInfo(text).absolutePath().startsWith(Q(Dir->Path()))); // never beside the archive
        QVERIFY(!QFileInfo::exists(QFileInfo(text).absolutePath() + QStringLiteral("/../escape.txt")));
        const auto bytes = ReadBytes(text.toStdString());
        // The text file holds "n", the first byte of its key.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())), QByteArray("n"));
        TBitmapEx back;
        QVERIFY(LoadImageFile(png.toStdString(), back));
        // The image comes back at its texture width of 64.
        QCOMPARE(back.Width(), 64);
    }

    void verifyNamesTheBadRecords() {
        const QString path = ArchiveHolding({{"good", 2}, {"other", 2}});
        TQrex a;
        a.SetFileName(path.toStdString());
        a.Open();
        // Only "locked" is written after SetKey. The form opens the archive without a password, so
        // that record cannot be read back.
        a.SetKey("secret", 6);
        a.WriteRecord("locked", "data", 4, 2);
        Form->OpenArchive(path); // no password set: the encrypted record does not read back
        bool gaugeShown = false;
        // The gauge must be visible at some status step and hidden once the check is done.
        connect(Form, &TMainForm::StatusShown, this, [&] { gaugeShown |= !Form->FProgress->isHidden(); });
        Form->SelectRows({0, 1, 2});
        Form->VerifyRecordsClick();
        QVERIFY(gaugeShown);
        QVERIFY(Form->FProgress->isHidden());
        // The message counts failures against the number checked and lists each failing key on its
        // own indented line.
        QCOMPARE(Dialogs->Shown,
                 QStringList{"error: 1 of 3 record(s) failed to read back (damaged, or a wrong password):\n    locked"});
        QCOMPARE(Form->StatusText(), QStringLiteral(" Verified 3 record(s)."));
        // With only readable records selected, an info message reports that all are intact.
        Form->SelectRows({0, 1});
        Form->VerifyRecordsClick();
        QCOMPARE(Dialogs->Shown.last(), QStringLiteral("info: All 2 record(s) read back intact."));
    }

    void removalKeepsItsTextsAndShowsAGauge() {
        Form->OpenArchive(ArchiveWith(6));
        QStringList texts;
        bool gaugeShown = false;
        connect(Form, &TMainForm::StatusShown, this, [&](const QString& text) {
            texts << text;
            gaugeShown |= !Form->FProgress->isHidden();
        });
        Form->SelectRows({1, 3, 4});
        Form->RemoveButtonClick();
        // One "Removing" text per record, by key, then the summary. The signal text has no leading
        // space, unlike StatusText.
        QCOMPARE(texts, (QStringList{"Removing 1...", "Removing 3...", "Removing 4...", "Removed 3 records."}));
        QVERIFY(gaugeShown);
        QVERIFY(Form->FProgress->isHidden());
        QCOMPARE(Keys(), (std::vector<std::string>{"0", "2", "5"}));
        QCOMPARE(Form->ListView()->model()->rowCount(), 3);
    }

    void captionsCarryNoDisplayName() {
        // The platform appends an application display name to every caption; none may be set.
        SetApplicationTitle();
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("Vornexa Manager"));
        QCoreApplication::setApplicationName(QStringLiteral("probe"));
        QCOMPARE(QGuiApplication::applicationDisplayName(), QStringLiteral("probe"));
        QCoreApplication::setApplicationName(QStringLiteral("Vornexa Manager"));
    }

    void registerWritesTheDesktopFiles() {
        // The space in the path makes Exec quote the program, followed by %f.
        Form->ProgramPath = QStringLiteral("/opt/my tools/vornexa-manager");
        // An earlier choice of another program gives way; other entries stay.
        ::mkdir((*Dir / "config").c_str(), 0755);
        // Another program is already the default for the archive type, and a text/plain entry is
        // also present.
        WriteText(*Dir / "config/mimeapps.list",
                  "[Default Applications]\napplication/x-qrex=other.desktop\ntext/plain=editor.desktop\n");
        // Registering twice gives the same files, with one message per click.
        Form->RegisterButtonClick();
        Form->RegisterButtonClick();
        QCOMPARE(Dialogs->Shown, (QStringList{"info: Qrex extensions are now registered with this application.",
                                              "info: Qrex extensions are now registered with this application."}));
        std::ifstream desktop(*Dir / "xdg/applications/vornexa-manager.desktop");
        const std::string text((std::istreambuf_iterator<char>(desktop)), std::istreambuf_iterator<char>());
        QVERIFY(text.find("Exec=\"/opt/my tools/vornexa-manager\" %f") != std::string::npos);
        QVERIFY(text.find("Icon=vornexa-manager\n") != std::string::npos);
        std::ifstream mime(*Dir / "xdg/mime/packages/vornexa-qrex.xml");
        const std::string xml((std::istreambuf_iterator<char>(mime)), std::istreambuf_iterator<char>());
        QVERIFY(xml.find("<comment>Vornexa Secure Database file</comment>") != std::string::npos);
        QVERIFY(xml.find("<match type=\"string\" offset=\"0\" value=\"Qrex\"/>") != std::string::npos);
        std::ifstream list(*Dir / "config/mimeapps.list");
        const std::string apps((std::istreambuf_iterator<char>(list)), std::istreambuf_iterator<char>());
        // The exact comparison shows that the archive entry was replaced rather than added twice,
        // and that the text/plain line stayed.
        QCOMPARE(Q(apps), QStringLiteral("[Default Applications]\napplication/x-qrex=vornexa-manager.desktop\n"
                                         "text/plain=editor.desktop\n"));
    }

    void followsChangesFromOtherPrograms_data() {
        // ARCHIVE and FILE are replaced with real paths when the case runs.
        QTest::addColumn<QStringList>("command"); // qrex's words after the verb; ARCHIVE for the archive's path
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("status");
        const QString changed = QStringLiteral("The archive was changed by another program; the list shows it as it is now.");
        // Selection and current record follow keys, not rows. After a swap, d and b stay selected
        // in their new places. A renamed b drops out of the selection, and removing d leaves no
        // current record.
        QTest::newRow("added in place") << QStringList{"add", "ARCHIVE", "FILE"} << QStringList{"a", "b", "c", "d", "e.txt"}
                                        << QStringList{"b", "d"} << "d" << changed;
        QTest::newRow("renamed in place") << QStringList{"rename", "ARCHIVE", "b", "bee"} << QStringList{"a", "bee", "c", "d"}
                                          << QStringList{"d"} << "d" << changed;
        QTest::newRow("swapped in place") << QStringList{"swap", "ARCHIVE", "1", "3"} << QStringList{"a", "d", "c", "b"}
                                          << QStringList{"d", "b"} << "d" << changed;
        QTest::newRow("rebuilt and renamed over") << QStringList{"remove", "ARCHIVE", "a"} << QStringList{"b", "c", "d"}
                                                  << QStringList{"b", "d"} << "d" << changed;
        QTest::newRow("current record removed") << QStringList{"remove", "ARCHIVE", "d"} << QStringList{"a", "b", "c"}
                                                << QStringList{"b"} << "" << changed;
        // An empty command deletes the file instead. The list empties and the status gives the
        // read error.
        QTest::newRow("archive deleted") << QStringList{} << QStringList{} << QStringList{} << ""
                                         << "The archive cannot be read any more: no such file";
    }

    void followsChangesFromOtherPrograms() {
        QFETCH(QStringList, command);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, selected);
        QFETCH(QString, current);
        QFETCH(QString, status);
        const QString path = OpenWithSelection();
        WriteText(*Dir / "e.txt", "eeee");
        if (command.isEmpty()) {
            QVERIFY(QFile::remove(path));
        } else {
            command.replaceInStrings(QStringLiteral("ARCHIVE"), path);
            command.replaceInStrings(QStringLiteral("FILE"), Q(*Dir / "e.txt"));
            RunQrex(command);
        }
        // QTRY_COMPARE polls until the window has seen the change. The status text starts with a
        // space.
        QTRY_COMPARE(ListedKeys(), keys);
        QCOMPARE(SelectedKeys(), selected);
        QCOMPARE(CurrentKey(), current);
        QCOMPARE(Form->StatusText(), QLatin1Char(' ') + status);
    }

    void followsTheFileAfterARenameOverIt() {
        // A rebuild replaces the archive file; a later change written into the
        // new file in place (no entry of the folder changes) is seen as well.
        const QString path = OpenWithSelection();
        // The remove writes a new file and renames it over the archive.
        RunQrex({QStringLiteral("remove"), path, QStringLiteral("c")});
        QTRY_COMPARE(ListedKeys(), (QStringList{"a", "b", "d"}));
        const TempDir elsewhere;
        TQrex other;
        other.SetFileName(elsewhere / "other.qrex");
        QVERIFY(other.Open());
        for (const char* key : {"d", "x", "b"}) QVERIFY(other.WriteRecord(key, key, 1, 2));
        const std::vector<std::uint8_t> bytes = ReadBytes(other.FileName());
        QTest::qWait(400); // the window has looked at the new file
        {
            // Opened with in, out and trunc, so the same file is rewritten in place with the other
            // archive's bytes and no folder entry changes.
            std::ofstream into(path.toStdString(), std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
            into.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        QTRY_COMPARE(ListedKeys(), (QStringList{"d", "x", "b"}));
        // The new content is d, x, b. d and b stay selected by key, and d stays current.
        QCOMPARE(SelectedKeys(), (QStringList{"d", "b"}));
        QCOMPARE(CurrentKey(), QStringLiteral("d"));
    }

    void ownChangesAreNotTakenForOthers() {
        OpenWithSelection();
        // Up moves b above a and d above c, giving b, a, d, c.
        Form->UpButtonClick();
        QCOMPARE(ListedKeys(), (QStringList{"b", "a", "d", "c"}));
        const QString status = Form->StatusText();
        // After waiting, the status is unchanged: the window did not report its own write as a
        // change by another program. The selection is still b and d.
        QTest::qWait(600);
        QCOMPARE(Form->StatusText(), status);
        QCOMPARE(SelectedKeys(), (QStringList{"b", "d"}));
    }

    void aCommandKeepsTheRowsItWasGiven() {
        // Another program reorders the archive while the removal asks: the
        // record the user chose is removed, not the one now on its row.
        const QString path = OpenWithSelection();
        // Row 0 is a. While the removal asks, qrex swaps rows 0 and 2, giving c, b, a, d. Removing
        // a leaves c, b, d.
        Form->SelectRows({0});
        Dialogs->WhileAsking = [&] {
            RunQrex({QStringLiteral("swap"), path, QStringLiteral("0"), QStringLiteral("2")});
            QTest::qWait(600);
        };
        Form->RemoveButtonClick();
        QTRY_COMPARE(ListedKeys(), (QStringList{"c", "b", "d"}));
    }

    void typeTextsAndIcons() {
        const QString path = ArchiveHolding({{"seven", 7}, {"none", 0}});
        Form->OpenArchive(path);
        auto* model = Form->ListView()->model();
        // A type with no name shows as four hex digits: 7 becomes "[0007h]". Type 0 shows as
        // "[none]".
        QCOMPARE(model->index(0, 1).data().toString(), QStringLiteral("[0007h]"));
        QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("[none]"));
        QCOMPARE(model->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Date and Time"));
        // Column 0 carries an icon for row 0.
        QVERIFY(!model->index(0, 0).data(Qt::DecorationRole).isNull());
    }
};

// Creates the application that the window needs and runs every private slot, with init and cleanup
// around each one.
QTEST_MAIN(MainFmTest)
#include "MainFmTest.moc"

