// The GlyphKit window, offscreen: its options make the same record as the
// font maker, the preview draws what the record preview will, and Add
// writes the record (with the archive's password) or nothing at all.
#include "glyphkit/GlyphKitFm.hpp"
#include "gui/BitmapView.hpp"
#include "gui/PageBrowser.hpp"
#include "support/FakeDialogs.hpp"
#include "support/TempDir.hpp"
#include "tasks/Extras.hpp"
#include "tasks/RecordPreview.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace vx;

namespace {

// The password has six characters, matching the length passed to SetKey wherever it is used.
const char* const Secret = "sesame";

// This reads a record's bytes with Secret set as the key. The tests use it for both plain and
// encrypted archives. It returns an empty vector when the archive cannot be opened or the record
// read.
std::vector<std::uint8_t> PayloadOf(const std::string& archivePath, const std::string& key) {
    TQrex archive;
    archive.SetFileName(archivePath);
    archive.SetKey(Secret, 6);
    TBlock data;
    if (!archive.Open() || !archive.ReadRecord(key, data)) return {};
    return {data.begin(), data.end()};
}

} // namespace

class GlyphKitTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TempDir> Dir;
    // cleanup resets Form first, then Dialogs, then Dir, so the window goes before the dialogs it
    // was built with and before the folder holding its archive.
    std::unique_ptr<TFakeDialogs> Dialogs;
    std::unique_ptr<TGlyphKitForm> Form;
    std::string Path;

    // An archive holding one file record, encrypted when asked.
    void MakeArchive(bool secure) {
        // Overwrite mode starts a fresh archive. The key, when asked for, is set after opening and
        // before the write, so readme.txt is the encrypted record.
        TQrex archive;
        archive.SetFileName(Path);
        archive.SetOpenMode(opOverwrite);
        QVERIFY(archive.Open());
        archive.SetOpenMode(opUpdate);
        if (secure) archive.SetKey(Secret, 6);
        QVERIFY(archive.WriteRecord("readme.txt", "hello", 5, rtFile));
    }
    void Open() {
        // A new window is built on the archive path and shown, since tests check its visibility
        // after closing and after Add.
        Form = std::make_unique<TGlyphKitForm>(*Dialogs, QString::fromStdString(Path));
        Form->show();
    }

private slots:
    void init() {
        TFileStream::SetLockWait(0);
        // QtTest runs init before each test function, so clearing QREX_PASSWORD here keeps the
        // environment row from carrying into later tests.
        qunsetenv("QREX_PASSWORD");
        Dir = std::make_unique<TempDir>();
        Dialogs = std::make_unique<TFakeDialogs>();
        Path = *Dir / "game.qrex";
        MakeArchive(false);
        Open();
    }
    void cleanup() {
        Form.reset();
        Dialogs.reset();
        Dir.reset();
    }

    // The window opens with a font made from DejaVu Sans Book at size 32. Its proposed key is
    // family, style and size in lower case with .font.
    void startsWithDejaVuSansAndItsProposals() {
        QVERIFY(Form->HasFont());
        QCOMPARE(Form->FamilyList->currentItem()->text(), QStringLiteral("DejaVu Sans"));
        QCOMPARE(Form->StyleBox->currentText(), QStringLiteral("Book"));
        QCOMPARE(Form->KeyEdit->text(), QStringLiteral("dejavu sans-book-32.font"));
        QCOMPARE(Form->FormatBox->currentText(), QStringLiteral("COLOR_A8R8G8B8"));
        QCOMPARE(Form->TWidthEdit->value(), Form->Made().Header.TextureWidth);
        QCOMPARE(Form->THeightEdit->value(), Form->Made().Header.TextureHeight);
        // The page label shows the first page out of the made record's texture count.
        QCOMPARE(Form->Pages->IndexText(), QStringLiteral("Texture 1 of %1.").arg(Form->Made().Header.TextureCount));
        QVERIFY(Form->AddButton->isEnabled());
        QVERIFY(Form->StatusLabel->text().startsWith(QStringLiteral("DejaVu Sans Book: 95 glyphs in cells of")));
    }

    // Every option reaches the record: the window's bytes are the font maker's for the same options.
    void optionsMakeTheFontMakersBytes() {
        // Every option is changed and Remake rebuilds the record. Its payload must then equal
        // MakeFontRecord's for the matching TFontOptions below.
        QVERIFY(Form->SelectFont(QStringLiteral("DejaVu Serif"), QStringLiteral("Bold")));
        Form->SizeEdit->setValue(20);
        Form->FirstEdit->setValue(48);
        Form->CountEdit->setValue(10);
        Form->AntialiasBox->setChecked(false);
        Form->OutlineEdit->setValue(1);
        Form->ShadowBox->setChecked(true);
        Form->ShadowXEdit->setValue(-2);
        Form->ShadowYEdit->setValue(3);
        // Index 6 of the format list is COLOR_A8, the format the expected options use.
        Form->FormatBox->setCurrentIndex(6);
        Form->PadEdit->setValue(2);
        Form->TWidthEdit->setValue(128);
        Form->THeightEdit->setValue(64);
        Form->Remake();

        TFontOptions o;
        o.FontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
        o.Size = 20;
        o.FirstChar = 48;
        o.Count = 10;
        o.Antialias = false;
        o.Outline = 1;
        o.Shadow = true;
        o.ShadowOffset = {-2, 3};
        o.Format = COLOR_A8;
        o.Pad = 2;
        o.TextureSize = {128, 64};
        TMadeFont expected;
        QCOMPARE(QString::fromStdString(MakeFontRecord(o, expected)), QString());
        QVERIFY(Form->HasFont());
        QVERIFY(Form->Made().Payload == expected.Payload);
        QCOMPARE(Form->KeyEdit->text(), QStringLiteral("dejavu serif-bold-20.font"));
        // A first code of 48 with a count of 10 covers codes 48 to 57.
        QCOMPARE(Form->RangeLabel->text(), QStringLiteral("codes 48 to 57"));

        // Best fit hands the texture size back to the proposal.
        Form->BestFitButton->click();
        // After Best fit, the width control shows the made texture width and every glyph fits one
        // texture.
        QCOMPARE(Form->TWidthEdit->value(), Form->Made().Header.TextureWidth);
        QCOMPARE(Form->Made().Header.TextureCount, 1);
        // The count never reaches past the code 255.
        Form->FirstEdit->setValue(250);
        // From a first code of 250 only 250 to 255 remain, which is 6 codes, so the count of 10 is
        // clamped to 6.
        QCOMPARE(Form->CountEdit->maximum(), 6);
        QCOMPARE(Form->CountEdit->value(), 6);
    }

    void previewIsTheRecordPreviewsDrawing() {
        // The default font is added, then the sample is drawn at 420x260 both from the stored
        // record and from the window, and the pixels must match one for one.
        QVERIFY(Form->AddButtonClick());
        TQrex archive;
        archive.SetFileName(Path);
        TRecordPreview preview;
        QVERIFY(archive.Open());
        QVERIFY(preview.Load(archive, "dejavu sans-book-32.font"));
        TBitmapEx fromRecord;
        RenderFontSample(fromRecord, {420, 260}, preview.Font);
        const TBitmapEx fromWindow = Form->RenderFontView({420, 260});
        QVERIFY(std::equal(fromRecord.Pixels(), fromRecord.Pixels() + 420 * 260, fromWindow.Pixels()));
    }

    void searchAndFontFile() {
        // Typing filters the family list: the first match is selected and families without the
        // text are hidden.
        QTest::keyClicks(Form->SearchEdit, QStringLiteral("mono"));
        QCOMPARE(Form->FamilyList->currentItem()->text(), QStringLiteral("DejaVu Sans Mono"));
        QVERIFY(Form->FamilyList->findItems(QStringLiteral("DejaVu Serif"), Qt::MatchExactly).front()->isHidden());
        Form->Remake();
        QCOMPARE(Form->KeyEdit->text(), QStringLiteral("dejavu sans mono-book-32.font"));

        WriteText(*Dir / "broken.ttf", "no font");
        // A file that is not a font shows one error and leaves the file label empty.
        Dialogs->NextFile = QString::fromStdString(*Dir / "broken.ttf");
        Form->FileButton->click();
        QCOMPARE(Dialogs->Shown.size(), 1);
        QVERIFY(Dialogs->Shown.front().contains(QStringLiteral("is not a font file that can be read.")));
        QVERIFY(Form->FileLabel->text().isEmpty());

        Dialogs->NextFile = QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf");
        Form->FileButton->click();
        // The label shows only the file name, while the options keep the full path.
        QCOMPARE(Form->FileLabel->text(), QStringLiteral("DejaVuSerif.ttf"));
        QCOMPARE(QString::fromStdString(Form->Options().FontFile), Dialogs->NextFile);
        Form->Remake();
        QCOMPARE(Form->KeyEdit->text(), QStringLiteral("dejavu serif-book-32.font"));
        // A typed key stays whatever changes afterwards.
        QTest::keyClicks(Form->KeyEdit, QStringLiteral("x"));
        // The typed x ends the proposed key, and later remakes leave the key as typed.
        Form->SizeEdit->setValue(12);
        Form->Remake();
        QCOMPARE(Form->KeyEdit->text(), QStringLiteral("dejavu serif-book-32.fontx"));
    }

    void impossibleOptionsDisableAdd() {
        // 16x16 textures cannot hold the glyphs. No font is made, Add is disabled and refuses, and
        // the page label counts 0 textures.
        Form->TWidthEdit->setValue(16);
        Form->THeightEdit->setValue(16);
        Form->Remake();
        QVERIFY(!Form->HasFont());
        QVERIFY(!Form->AddButton->isEnabled());
        QVERIFY(Form->StatusLabel->text().contains(QStringLiteral("do not fit in textures of 16x16.")));
        QVERIFY(!Form->AddButtonClick());
        QCOMPARE(Form->Pages->IndexText(), QStringLiteral("Texture 1 of 0."));
    }

    void addWritesOneFontRecordAndCloses() {
        const auto before = ReadBytes(Path);
        // Closing without Add leaves the archive's bytes as they were.
        Form->close(); // closing without adding changes nothing
        QVERIFY(ReadBytes(Path) == before);
        Open();
        // A successful Add hides the window and writes one Font record. The record is not
        // encrypted, since the archive from init has no key.
        QVERIFY(Form->AddButtonClick());
        QVERIFY(!Form->isVisible());
        TQrex archive;
        archive.SetFileName(Path);
        QVERIFY(archive.Open());
        const int index = archive.FindRecord("dejavu sans-book-32.font");
        QVERIFY(index >= 0);
        QCOMPARE(archive.RecordType(index), std::uint32_t{rtFont});
        QCOMPARE(QString::fromStdString(RecordTypeText(archive.RecordType(index))), QStringLiteral("Font"));
        QVERIFY(!archive.RecordSecure(index));
        QVERIFY(PayloadOf(Path, "dejavu sans-book-32.font") == Form->Made().Payload);

        // The same key again: asked first, and No keeps the archive as it is.
        Open();
        // Adding the same key again asks for confirmation. Answering No returns false, keeps the
        // bytes and leaves the window open.
        Dialogs->Answer = false;
        const auto added = ReadBytes(Path);
        QVERIFY(!Form->AddButtonClick());
        QVERIFY(Dialogs->Shown.back().startsWith(QStringLiteral("confirm: The archive already holds a record")));
        QVERIFY(ReadBytes(Path) == added);
        QVERIFY(Form->isVisible());
    }

    void encryptedArchivesNeedTheirPassword_data() {
        // Each row gives the password typed at the prompt (right, wrong or none) or taken from
        // QREX_PASSWORD, and whether the record gets added.
        QTest::addColumn<QString>("given");
        QTest::addColumn<bool>("fromEnvironment");
        QTest::addColumn<bool>("added");
        QTest::newRow("asked, right") << QString::fromLatin1(Secret) << false << true;
        QTest::newRow("asked, wrong") << QStringLiteral("sesame!") << false << false;
        QTest::newRow("asked, none") << QString() << false << false;
        QTest::newRow("QREX_PASSWORD") << QString::fromLatin1(Secret) << true << true;
    }
    void encryptedArchivesNeedTheirPassword() {
        QFETCH(QString, given);
        QFETCH(bool, fromEnvironment);
        QFETCH(bool, added);
        // The window from init is dropped, the archive is rewritten with readme.txt encrypted, and
        // a new window opens on it.
        Form.reset();
        MakeArchive(true);
        Open();
        int asked = 0;
        // The prompt is replaced by a hook that counts its calls. An empty answer cancels;
        // otherwise the given text becomes the archive key.
        Form->AskPassword = [&](TQrex& archive) {
            ++asked;
            if (given.isEmpty()) return false;
            archive.SetKey(given.toLatin1().constData(), static_cast<int>(given.size()));
            return true;
        };
        if (fromEnvironment) qputenv("QREX_PASSWORD", given.toLatin1());
        const auto before = ReadBytes(Path);
        QCOMPARE(Form->AddButtonClick(), added);
        // With QREX_PASSWORD set, the prompt is never called.
        QCOMPARE(asked, fromEnvironment ? 0 : 1);
        if (!added) {
            // On failure the archive keeps its bytes. A wrong password shows an error, while a
            // cancelled prompt is not checked for a message.
            QVERIFY(ReadBytes(Path) == before);
            if (!given.isEmpty())
                QCOMPARE(Dialogs->Shown.back(),
                         QStringLiteral("error: The password does not open the encrypted records of this archive."));
            return;
        }
        TQrex archive;
        archive.SetFileName(Path);
        QVERIFY(archive.Open());
        // Added to an encrypted archive, the font record is encrypted too and reads back with
        // Secret.
        QVERIFY(archive.RecordSecure(archive.FindRecord("dejavu sans-book-32.font")));
        QVERIFY(PayloadOf(Path, "dejavu sans-book-32.font") == Form->Made().Payload);
    }
};

QTEST_MAIN(GlyphKitTest)
#include "GlyphKitTest.moc"
