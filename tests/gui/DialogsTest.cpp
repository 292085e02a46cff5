/*
 * Qt Test cases drive the image-import dialog, its preview window, the record preview form, the
 * gauge and the colour box through their public members, then check field values, message texts
 * and rendered pixels. Each case builds its own TempDir, TFakeDialogs and forms, so no state
 * carries from one case to the next. The fake dialogs collect every message the forms show in
 * Shown, with its kind in front. They answer questions from Answer and file choices from NextFile.
 * TImageForm takes the fake dialogs and the preview form at construction, and a source image must
 * load before its size fields hold proposals.
 */
#include "gui/ImageFm.hpp"
#include "gui/ImagePreviewFm.hpp"
#include "gui/MainFm.hpp"
#include "gui/NumberEdit.hpp"
#include "gui/PreviewFm.hpp"
#include "gui/nwkColorBox.hpp"
#include "gui/nwkProgressBar.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaTGA.hpp"
#include "support/TempDir.hpp"
#include "support/FakeDialogs.hpp"
#include "support/FontPayload.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QPushButton>
#include <QTest>

using namespace vx;

namespace {

// Writes a w-by-h bitmap of one colour to dir/name and returns the path as a QString. The result
// of SaveImageFile is not checked here, so a failed save only shows up when the caller's
// LoadSourceImage returns false.
QString Picture(const TempDir& dir, const std::string& name, std::int32_t w, std::int32_t h) {
    TBitmapEx b(w, h);
    b.Fill(0xFF336699);
    const std::string path = dir / name;
    SaveImageFile(path, b);
    return QString::fromStdString(path);
}

// Compared whole against what the fake dialogs record, so the kind prefix and the line break must
// match exactly.
const QString OptionsMessage = "error: One or more options are specified incorrectly.\nPlease verify and try again.";

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is a source size (w, h), the pattern size (pw, ph) and the texture size (tw, th)
    // that the form proposes on load. For example, a 256x32 strip is proposed as 32x32 patterns in
    // a 64x128 texture. A 100x30 picture holds no whole square, so its whole size, 100x30, becomes
    // the pattern.
    void proposals_data() {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addColumn<int>("pw");
        QTest::addColumn<int>("ph");
        QTest::addColumn<int>("tw");
        QTest::addColumn<int>("th");
        QTest::newRow("strip of square frames") << 256 << 32 << 32 << 32 << 64 << 128;
        QTest::newRow("two squares") << 100 << 50 << 50 << 50 << 64 << 128;
        QTest::newRow("no whole square") << 100 << 30 << 100 << 30 << 128 << 32;
    }

    // Only loading the picture fills the four fields; nothing else is set before they are read.
    void proposals() {
        QFETCH(int, w);
        QFETCH(int, h);
        QFETCH(int, pw);
        QFETCH(int, ph);
        QFETCH(int, tw);
        QFETCH(int, th);
        TempDir dir;
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        QVERIFY(form.LoadSourceImage(Picture(dir, "p.png", w, h)));
        QCOMPARE(form.PWidthEdit->value(), pw);
        QCOMPARE(form.PHeightEdit->value(), ph);
        QCOMPARE(form.TWidthEdit->value(), tw);
        QCOMPARE(form.THeightEdit->value(), th);
    }

    void keysAndFailedLoads() {
        TempDir dir;
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        // A TGA named with two dots proposes its name up to the last dot.
        std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0, 1, 2, 3, 4, 5, 6};
        // Written byte for byte so that the file goes through the TGA loader under a name with two
        // dots.
        WriteBytes(dir / "Sprites.Final.tga", tga);
        QVERIFY(form.LoadSourceImage(QString::fromStdString(dir / "Sprites.Final.tga")));
        // The key is the lower-cased name with only the last extension replaced:
        // "Sprites.Final.tga" becomes "sprites.final.image". The label keeps the name as written.
        QCOMPARE(form.KeyEdit->text(), QStringLiteral("sprites.final.image"));
        QCOMPARE(form.ImageNameLabel->text(), QStringLiteral("Sprites.Final.tga"));
        // A failed load keeps the previous image.
        dialogs.NextFile = QString::fromStdString(dir / "missing.png");
        form.BrowseButtonClick();
        // The error names only the file name, not its folder.
        QCOMPARE(dialogs.Shown.last(), QStringLiteral("error: Unable to load image: missing.png"));
        QCOMPARE(form.ImageNameLabel->text(), QStringLiteral("Sprites.Final.tga"));
    }

    void optionChecksAndWarnings() {
        TempDir dir;
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        // With no image loaded, Add fails the option checks before anything else.
        form.AddButtonClick(); // no image loaded
        QCOMPARE(dialogs.Shown.last(), OptionsMessage);
        QVERIFY(form.LoadSourceImage(Picture(dir, "strip.png", 64, 32)));
        form.PWidthEdit->setValue(32);
        form.PHeightEdit->setValue(32);
        form.TWidthEdit->setValue(32);
        form.THeightEdit->setValue(32);
        // With padding on, this 32x32 pattern in a 32x32 texture fails the checks. Turning padding
        // off is the only change before the next Add, and that Add is accepted.
        form.PadEdit->setValue(4);
        form.PaddingBox->setChecked(true);
        // Cleared so that the exact list comparison below sees only the messages from this one
        // click.
        dialogs.Shown.clear();
        form.AddButtonClick();
        QCOMPARE(dialogs.Shown, QStringList{OptionsMessage});
        // A rejected Add leaves the QDialog result at its initial Rejected.
        QCOMPARE(form.result(), int(QDialog::Rejected));
        form.PaddingBox->setChecked(false);
        form.AddButtonClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.Options().CellSize(), (TPoint2{32, 32})); // stored without the pad

        // 200 is not a power of two, so Add asks before going on. Answer false declines the
        // question.
        form.TWidthEdit->setValue(200);
        dialogs.Shown.clear();
        dialogs.Answer = false;
        // The previous Add left the result Accepted. Resetting it means the Rejected check below
        // can only pass because this click was declined.
        form.setResult(QDialog::Rejected);
        form.AddButtonClick();
        QCOMPARE(dialogs.Shown.size(), 1);
        QVERIFY(dialogs.Shown.first().startsWith("warning: You texture size is not power of 2"));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // Answering yes accepts the dialog despite the odd width.
        dialogs.Answer = true;
        form.AddButtonClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void bitMaskSetsTheTolerance() {
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        // In the source mode the tolerance starts at 0 and the colour box is off.
        QCOMPARE(form.ToleranceGauge->Position(), 0.0);
        QVERIFY(!form.ColorBox->isEnabled());
        form.MaskButton->click();
        // Choosing the mask sets the gauge to 0.1, which Options reports as the whole number 10
        // (0.1 × 100).
        QCOMPARE(form.ToleranceGauge->Position(), 0.1);
        QCOMPARE(form.Options().Tolerance, 10);
        // A user value of 0.5 does not survive another click on the mask button: the tolerance
        // goes back to 0.1.
        form.ToleranceGauge->SetPosition(0.5);
        form.MaskButton->click();
        QCOMPARE(form.ToleranceGauge->Position(), 0.1);
        // Going back to the source image zeroes the tolerance and clears Masked.
        form.SourceButton->click();
        QCOMPARE(form.ToleranceGauge->Position(), 0.0);
        QVERIFY(!form.Options().Masked);
    }

    void previewPagesAndLabel() {
        // 48 rows split into 16x16 textures give 48 / 16 = 3 pages. IndexText counts pages from 1,
        // while Page() counts from 0.
        TBitmapEx pages(16, 48);
        TImagePreviewForm preview;
        preview.Textures = pages;
        preview.TextureSize = {16, 16};
        preview.PatternSize = {8, 8};
        preview.FormShow();
        TPageBrowser& b = *preview.Browser();
        QCOMPARE(b.IndexText(), QStringLiteral("Texture 1 of 3."));
        // Left on the first page stays on page 0, and Right on the last page stays on page 2.
        b.LeftButtonClick();
        QCOMPARE(b.Page(), 0);
        b.RightButtonClick();
        b.RightButtonClick();
        QCOMPARE(b.IndexText(), QStringLiteral("Texture 3 of 3."));
        b.RightButtonClick();
        QCOMPARE(b.Page(), 2);
        preview.FormShow(); // every showing starts at the first page
        QCOMPARE(b.Page(), 0);
    }

    void recordPreviewImageSheetThenAPlainRecord() {
        TempDir dir;
        TQrex archive;
        archive.SetFileName(dir / "a.qrex");
        QVERIFY(archive.Open());
        TImageOptions o;
        o.SourcePath = Picture(dir, "s.png", 64, 32).toStdString();
        o.Key = "sprite";
        o.PatternSize = {32, 32};
        o.TextureSize = {64, 64};
        // The result is compared with an empty string; the image record is written before the
        // plain one.
        QCOMPARE(QString::fromStdString(AddImageRecord(archive, o)), QString());
        // Arguments are key, data, byte count and record type.
        QVERIFY(archive.WriteRecord("plain", "data", 4, 2));
        TPreviewForm form;
        QCOMPARE(form.InfoText(0), QStringLiteral("Key: n/a"));
        QVERIFY(form.LoadRecord("sprite", archive));
        QVERIFY(form.ImageSheetShown() && !form.FontSheetShown());
        QCOMPARE(form.InfoText(6), QStringLiteral("Internal format: COLOR_A8R8G8B8"));
        QCOMPARE(form.InfoText(7), QStringLiteral("Texture size: 64x64"));
        // The 64x32 source gives two 32x32 patterns, and both fit one 64x64 texture, so there is a
        // single page.
        QCOMPARE(form.Browser()->IndexText(), QStringLiteral("Texture 1 of 1."));
        // A plain record after an image: no picture sheet, the image lines back to n/a.
        QVERIFY(form.LoadRecord("plain", archive));
        QVERIFY(!form.ImageSheetShown() && !form.FontSheetShown());
        // Loading a non-image record resets the image lines rather than keeping those of the
        // sprite.
        QCOMPARE(form.InfoText(7), QStringLiteral("Texture size: n/a"));
        QCOMPARE(form.InfoText(0), QStringLiteral("Key: plain"));
    }

    void recordPreviewFontSheet() {
        TempDir dir;
        TQrex archive;
        archive.SetFileName(dir / "a.qrex");
        QVERIFY(archive.Open());
        const auto font = FontPayload(32, 20, 6);
        // Type 3 is the type under which this record is shown on the font sheet.
        QVERIFY(archive.WriteRecord("small.font", font.data(), static_cast<std::int32_t>(font.size()), 3));
        TPreviewForm form;
        QVERIFY(form.LoadRecord("small.font", archive));
        QVERIFY(!form.ImageSheetShown() && form.FontSheetShown());
        QCOMPARE(form.InfoText(10), QStringLiteral("Pattern count: 20"));
    }

    void previewOfAnEncryptedRecordWithoutPasswordIsReported() {
        TempDir dir;
        TQrex archive;
        archive.SetFileName(dir / "a.qrex");
        QVERIFY(archive.Open());
        // Only records written after SetKey are encrypted. The main form below never gets a
        // password.
        archive.SetKey("k", 1);
        QVERIFY(archive.WriteRecord("secret", "s", 1, 2));
        TFakeDialogs dialogs;
        TMainForm main(dialogs);
        main.OpenArchive(QString::fromStdString(dir / "a.qrex"));
        // Row 0 is the only record, the encrypted one.
        main.SelectRows({0});
        main.PreviewButtonClick();
        QCOMPARE(dialogs.Shown, QStringList{"error: Failed reading record info. If the record is password-protected,\n"
                                            "make sure to set the required password in Security Settings."});
    }

    void gaugeValuesAndCaptions() {
        TNWKGauge g;
        // Position is clamped to the range 0 to 1: 1.5 reads back as 1 and -0.2 as 0.
        g.SetPosition(1.5);
        QCOMPARE(g.Position(), 1.0);
        g.SetPosition(-0.2);
        QCOMPARE(g.Position(), 0.0);
        // A minimum of 2 lies outside the range, so MinValue stays 0.
        g.SetMinValue(2);
        QCOMPARE(g.MinValue(), 0.0);
        g.SetPosition(0.125);
        // 0.125 is 12.5 percent and shows as "12%". With TextFrac on, the caption shows the
        // fraction with three decimals instead.
        QCOMPARE(g.Caption(), QStringLiteral("12%"));
        g.SetTextFrac(true);
        g.SetPosition(0.1);
        QCOMPARE(g.Caption(), QStringLiteral("0.100"));
        // Setting a frame colour by hand switches the scheme to custom. Picking a scheme sets the
        // frame colour back. FrameColor holds the bytes in the opposite order to a rendered pixel:
        // 0x156F37 here renders as 0xFF376F15 in gaugeFrameColoursPerScheme.
        g.SetFrameColor(0x123456);
        QCOMPARE(g.ColorScheme(), csCustom);
        g.SetColorScheme(csGrass);
        QCOMPARE(g.FrameColor(), 0x156F37u);
    }

    void gaugeEditing() {
        TNWKGauge g;
        // At 62 pixels wide, clicks at x = 1 and x = 61 hit the ends of the bar. x = 31 gives (31
        // - 1) / 60 = 0.5.
        g.resize(62, 18);
        int changes = 0;
        connect(&g, &TNWKGauge::Change, this, [&] { ++changes; });
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(31, 5));
        // Without AllowEditing a click changes nothing and emits no Change.
        QCOMPARE(changes, 0); // editing not allowed
        g.SetAllowEditing(true);
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(1, 5));
        QCOMPARE(g.Position(), 0.0);
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(61, 5));
        QCOMPARE(g.Position(), 1.0);
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(31, 5));
        QCOMPARE(g.Position(), 0.5);
        // QTest::mouseMove carries no pressed button, so a move event with the left button held is
        // sent directly. Dragging far past the right edge clamps the position to 1.
        QTest::mousePress(&g, Qt::LeftButton, {}, QPoint(40, 5));
        QTest::mouseMove(&g, QPoint(200, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 5), QPointF(200, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&g, &move);
        QTest::mouseRelease(&g, Qt::LeftButton, {}, QPoint(200, 5));
        QCOMPARE(g.Position(), 1.0);

        // The inline field: a text that is not a number keeps the value and still reports a change.
        g.SetPosition(0.25);
        changes = 0;
        // A right click opens the inline text field.
        QTest::mouseClick(&g, Qt::RightButton, {}, QPoint(10, 5));
        QVERIFY(g.InlineField() && g.InlineField()->isVisibleTo(&g));
        g.InlineField()->setText(QStringLiteral("not a number"));
        // Return on a text that is not a number keeps 0.25, emits Change once and hides the field.
        QTest::keyClick(g.InlineField(), Qt::Key_Return);
        QCOMPARE(g.Position(), 0.25);
        QCOMPARE(changes, 1);
        QVERIFY(!g.InlineField()->isVisibleTo(&g));

        // Too small to hold a bar: no pointer input.
        TNWKGauge tiny;
        // Two pixels leave no room for a bar, so even with editing allowed a click leaves the
        // position at 0.
        tiny.resize(2, 18);
        tiny.SetAllowEditing(true);
        QTest::mouseClick(&tiny, Qt::LeftButton, {}, QPoint(1, 5));
        QCOMPARE(tiny.Position(), 0.0);
    }

    void gaugeFrameColoursPerScheme_data() {
        QTest::addColumn<int>("scheme");
        // Each scheme must paint its frame colour on both the top-left and the bottom-right corner
        // pixel of the rendered widget.
        QTest::addColumn<uint>("frame"); // as a pixel, 0xAARRGGBB
        QTest::newRow("Sky") << int(csSky) << 0xFF0059B3u;
        QTest::newRow("Grass") << int(csGrass) << 0xFF376F15u;
        QTest::newRow("Rose") << int(csRose) << 0xFF9D0000u;
        QTest::newRow("Desert") << int(csDesert) << 0xFF805600u;
    }
    void gaugeFrameColoursPerScheme() {
        QFETCH(int, scheme);
        QFETCH(uint, frame);
        TNWKGauge g;
        g.resize(40, 18);
        g.SetColorScheme(static_cast<TColorScheme>(scheme));
        const TBitmapEx b = g.Render();
        // (0, 0) and (39, 17) are the opposite corners of the 40x18 widget.
        QCOMPARE(b.Pixel(0, 0), frame);
        QCOMPARE(b.Pixel(39, 17), frame);
    }

    void gaugeTakesArrowKeys() {
        TNWKGauge g;
        g.resize(100, 18);
        g.SetAllowEditing(true);
        g.SetPosition(0.5);
        int changes = 0;
        connect(&g, &TNWKGauge::Change, this, [&] { ++changes; });
        // The gauge must accept Tab focus to receive keys at all.
        QVERIFY(g.focusPolicy() & Qt::TabFocus);
        // Arrow keys step by 0.01: Right gives 0.51, and Down twice gives 0.49. End jumps to 1.
        QTest::keyClick(&g, Qt::Key_Right);
        QCOMPARE(g.Position(), 0.51);
        QTest::keyClick(&g, Qt::Key_Down);
        QTest::keyClick(&g, Qt::Key_Down);
        QCOMPARE(g.Position(), 0.49);
        QTest::keyClick(&g, Qt::Key_End);
        QCOMPARE(g.Position(), 1.0);
        // One Change per key press: Right, Down, Down and End make 4.
        QCOMPARE(changes, 4);
        // With editing turned off, Home is ignored and the position stays 1.
        g.SetAllowEditing(false);
        QTest::keyClick(&g, Qt::Key_Home);
        QCOMPARE(g.Position(), 1.0);
    }

    // Enter and Escape in the gauge's inline field stay in the field: the dialog neither
    // presses a button nor closes.
    void gaugeFieldKeepsEnterAndEscape() {
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        // The form is shown and exposed so that keys pass through the dialog's own Enter and
        // Escape handling.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The tolerance gauge is edited with the mask chosen, as in bitMaskSetsTheTolerance.
        form.MaskButton->click();
        TNWKGauge* gauge = form.ToleranceGauge;
        QTest::mouseClick(gauge, Qt::RightButton, {}, QPoint(10, 5));
        gauge->InlineField()->setText(QStringLiteral("0.25"));
        QTest::keyClick(gauge->InlineField(), Qt::Key_Return);
        QCOMPARE(gauge->Position(), 0.25);
        QVERIFY(!gauge->InlineField()->isVisibleTo(gauge));
        QCOMPARE(dialogs.Shown, QStringList()); // Add was not pressed
        // A hidden preview and an empty message list mean Return reached neither Preview nor Add.
        QVERIFY(!preview.isVisible());
        QVERIFY(form.isVisible());

        QTest::mouseClick(gauge, Qt::RightButton, {}, QPoint(10, 5));
        gauge->InlineField()->setText(QStringLiteral("0.75"));
        QTest::keyClick(gauge->InlineField(), Qt::Key_Escape);
        QCOMPARE(gauge->Position(), 0.25); // the old value stays
        QVERIFY(!gauge->InlineField()->isVisibleTo(gauge));
        QVERIFY(form.isVisible());
        QCOMPARE(form.result(), int(QDialog::Rejected)); // never closed: the result is still the initial one
        QCOMPARE(dialogs.Shown, QStringList());
    }

    // A cleared size field is read as it shows, also after Enter or after the focus leaves it.
    void clearedSizeFieldIsReadAsShown() {
        TempDir dir;
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(form.LoadSourceImage(Picture(dir, "strip.png", 64, 32)));
        // The field starts at 200 and is then cleared. Return in the field then presses Add.
        form.TWidthEdit->setValue(200);
        form.TWidthEdit->setFocus();
        form.TWidthEdit->clear();
        QTest::keyClick(form.TWidthEdit, Qt::Key_Return); // Enter presses Add
        QCOMPARE(dialogs.Shown.size(), 2);
        // The power-of-two warning comes first. Once past it, the width read as 0 fails the option
        // checks.
        QVERIFY(dialogs.Shown[0].startsWith("warning: You texture size is not power of 2"));
        QCOMPARE(dialogs.Shown[1], OptionsMessage); // 0 fails the checks: nothing is added
        QCOMPARE(form.result(), int(QDialog::Rejected));
        // The field is not refilled with the old 200 after Enter; it stays empty.
        QCOMPARE(form.TWidthEdit->cleanText(), QString());

        dialogs.Shown.clear();
        // Leaving the empty field and pressing Preview reads it as text and reports that it is not
        // an integer. The preview is not shown.
        form.KeyEdit->setFocus(); // the focus leaves the empty field
        form.PreviewButtonClick();
        QCOMPARE(dialogs.Shown, QStringList{"error: '' is not a valid integer value"});
        QVERIFY(!preview.isVisible());

        // The spinner starts from what the field shows and keeps to its range.
        QTest::keyClick(form.TWidthEdit, Qt::Key_Up);
        // The first step up from the empty field lands on 32. At 16384 a further Up does not go
        // past the range.
        QCOMPARE(form.TWidthEdit->value(), 32);
        form.TWidthEdit->setValue(16384);
        QTest::keyClick(form.TWidthEdit, Qt::Key_Up);
        QCOMPARE(form.TWidthEdit->value(), 16384);
    }

    void tabFollowsTheLayout() {
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        // The mask is chosen first, so the same state is used as in the cases that edit the
        // tolerance.
        form.MaskButton->click();
        // Finds a push button by its caption; returns null when none matches.
        const auto button = [&](const char* text) {
            for (auto* b : form.findChildren<QPushButton*>())
                if (b->text() == QLatin1String(text)) return static_cast<QWidget*>(b);
            return static_cast<QWidget*>(nullptr);
        };
        const QList<QWidget*> expected = {button("Browse"),  form.PWidthEdit, form.PHeightEdit,   form.TWidthEdit,
                                          form.THeightEdit,  form.PadEdit,    form.PaddingBox,    form.KeyEdit,
                                          form.FormatBox,    form.SourceButton, form.MaskButton,  form.ToleranceGauge,
                                          button("Preview"), button("Add"),   button("Cancel")};
        // The walk starts at Browse and follows the focus chain, collecting only the listed
        // widgets in the order met. It stops when it comes back to Browse or once every listed
        // widget is collected.
        QList<QWidget*> chain;
        QWidget* w = expected.first();
        do {
            if (expected.contains(w)) chain << w;
            w = w->nextInFocusChain();
        } while (w != expected.first() && chain.size() < expected.size());
        // The comparison checks order as well as membership.
        QCOMPARE(chain, expected);
    }

    void longFileNamesDoNotWidenTheDialog() {
        TempDir dir;
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        QVERIFY(form.LoadSourceImage(Picture(dir, "short.png", 32, 32)));
        const int width = form.sizeHint().width();
        const int keyWidth = form.KeyEdit->sizeHint().width();
        // 180 characters plus ".png" is much wider than the dialog's normal width.
        const std::string name = std::string(180, 'n') + ".png";
        QVERIFY(form.LoadSourceImage(Picture(dir, name, 32, 32)));
        // The label and its tooltip carry the whole name, yet neither the dialog's size hint nor
        // the key field's width grows.
        QCOMPARE(form.ImageNameLabel->text(), QString::fromStdString(name));
        QCOMPARE(form.ImageNameLabel->toolTip(), QString::fromStdString(name));
        QCOMPARE(form.sizeHint().width(), width);
        QCOMPARE(form.KeyEdit->sizeHint().width(), keyWidth);
    }

    void colourBoxPixels() {
        TNWKColorBox box;
        box.resize(40, 40);
        box.SetGridWidth(0);
        // A grid width of 0 is raised to the minimum of 1.
        QCOMPARE(box.GridWidth(), 1);
        box.SetGridWidth(8);
        // Alpha 0 means only the checker is drawn. With a grid of 8, (2, 2) lies in the first cell
        // and (10, 2) in the next; (0, 0) is the frame.
        box.SetColor(0x000000FFu); // red, alpha 0: only the checker
        TBitmapEx b = box.Render();
        QCOMPARE(b.Pixel(2, 2), 0xFF303030u);  // even cell
        QCOMPARE(b.Pixel(10, 2), 0xFF505050u); // odd cell
        QCOMPARE(b.Pixel(0, 0), 0xFF000000u);  // frame
        box.SetColor(0xFF0000FFu);             // opaque red: w = 254
        b = box.Render();
        // Opaque red is mixed 254 parts colour to 2 parts checker. 255 × 254 / 256 = 253, and 0x30
        // × 2 / 256 = 0, so the red channel (bits 16 to 23 of the pixel) is 253.
        QCOMPARE((b.Pixel(2, 2) >> 16) & 0xFF, (255u * 254 / 256) + (0x30u * 2 / 256));
        // Disabled, the box draws hatch lines over the checker: (8, 8) lies on a line, and (3, 2)
        // lies between lines.
        box.setEnabled(false);
        b = box.Render();
        QCOMPARE(b.Pixel(8, 8), 0xFFA0A0A0u); // on a hatch line
        QCOMPARE(b.Pixel(3, 2), 0xFF303030u); // the checker between the lines
    }
};

// Creates the application that the widgets need and runs every private slot in order.
QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"

