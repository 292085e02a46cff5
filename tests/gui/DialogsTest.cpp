#include "gui/ImageFm.hpp"
#include "gui/ImagePreviewFm.hpp"
#include "gui/MainFm.hpp"
#include "gui/PreviewFm.hpp"
#include "gui/nwkColorBox.hpp"
#include "gui/nwkProgressBar.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaTGA.hpp"
#include "support/TempDir.hpp"
#include "support/FakeDialogs.hpp"
#include "support/FontPayload.hpp"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace vx;

namespace {

QString Picture(const TempDir& dir, const std::string& name, std::int32_t w, std::int32_t h) {
    TBitmapEx b(w, h);
    b.Fill(0xFF336699);
    const std::string path = dir / name;
    SaveImageFile(path, b);
    return QString::fromStdString(path);
}

const QString OptionsMessage = "error: One or more options are specified incorrectly.\nPlease verify and try again.";

} // namespace

class DialogsTest : public QObject {
    Q_OBJECT

private slots:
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
        WriteBytes(dir / "Sprites.Final.tga", tga);
        QVERIFY(form.LoadSourceImage(QString::fromStdString(dir / "Sprites.Final.tga")));
        QCOMPARE(form.KeyEdit->text(), QStringLiteral("sprites.final.image"));
        QCOMPARE(form.ImageNameLabel->text(), QStringLiteral("Sprites.Final.tga"));
        // A failed load keeps the previous image.
        dialogs.NextFile = QString::fromStdString(dir / "missing.png");
        form.BrowseButtonClick();
        QCOMPARE(dialogs.Shown.last(), QStringLiteral("error: Unable to load image: missing.png"));
        QCOMPARE(form.ImageNameLabel->text(), QStringLiteral("Sprites.Final.tga"));
    }

    void optionChecksAndWarnings() {
        TempDir dir;
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        form.AddButtonClick(); // no image loaded
        QCOMPARE(dialogs.Shown.last(), OptionsMessage);
        QVERIFY(form.LoadSourceImage(Picture(dir, "strip.png", 64, 32)));
        form.PWidthEdit->setValue(32);
        form.PHeightEdit->setValue(32);
        form.TWidthEdit->setValue(32);
        form.THeightEdit->setValue(32);
        form.PadEdit->setValue(4);
        form.PaddingBox->setChecked(true);
        dialogs.Shown.clear();
        form.AddButtonClick();
        QCOMPARE(dialogs.Shown, QStringList{OptionsMessage});
        QCOMPARE(form.result(), int(QDialog::Rejected));
        form.PaddingBox->setChecked(false);
        form.AddButtonClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(form.Options().CellSize(), (TPoint2{32, 32})); // stored without the pad

        form.TWidthEdit->setValue(200);
        dialogs.Shown.clear();
        dialogs.Answer = false;
        form.setResult(QDialog::Rejected);
        form.AddButtonClick();
        QCOMPARE(dialogs.Shown.size(), 1);
        QVERIFY(dialogs.Shown.first().startsWith("warning: You texture size is not power of 2"));
        QCOMPARE(form.result(), int(QDialog::Rejected));
        dialogs.Answer = true;
        form.AddButtonClick();
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void bitMaskSetsTheTolerance() {
        TFakeDialogs dialogs;
        TImagePreviewForm preview;
        TImageForm form(dialogs, preview);
        QCOMPARE(form.ToleranceGauge->Position(), 0.0);
        QVERIFY(!form.ColorBox->isEnabled());
        form.MaskButton->click();
        QCOMPARE(form.ToleranceGauge->Position(), 0.1);
        QCOMPARE(form.Options().Tolerance, 10);
        form.ToleranceGauge->SetPosition(0.5);
        form.MaskButton->click();
        QCOMPARE(form.ToleranceGauge->Position(), 0.1);
        form.SourceButton->click();
        QCOMPARE(form.ToleranceGauge->Position(), 0.0);
        QVERIFY(!form.Options().Masked);
    }

    void previewPagesAndLabel() {
        TBitmapEx pages(16, 48);
        TImagePreviewForm preview;
        preview.Textures = pages;
        preview.TextureSize = {16, 16};
        preview.PatternSize = {8, 8};
        preview.FormShow();
        TPageBrowser& b = *preview.Browser();
        QCOMPARE(b.IndexText(), QStringLiteral("Texture 1 of 3."));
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
        QCOMPARE(QString::fromStdString(AddImageRecord(archive, o)), QString());
        QVERIFY(archive.WriteRecord("plain", "data", 4, 2));
        TPreviewForm form;
        QCOMPARE(form.InfoText(0), QStringLiteral("Key: n/a"));
        QVERIFY(form.LoadRecord("sprite", archive));
        QVERIFY(form.ImageSheetShown() && !form.FontSheetShown());
        QCOMPARE(form.InfoText(6), QStringLiteral("Internal format: COLOR_A8R8G8B8"));
        QCOMPARE(form.InfoText(7), QStringLiteral("Texture size: 64x64"));
        QCOMPARE(form.Browser()->IndexText(), QStringLiteral("Texture 1 of 1."));
        // A plain record after an image: no picture sheet, the image lines back to n/a.
        QVERIFY(form.LoadRecord("plain", archive));
        QVERIFY(!form.ImageSheetShown() && !form.FontSheetShown());
        QCOMPARE(form.InfoText(7), QStringLiteral("Texture size: n/a"));
        QCOMPARE(form.InfoText(0), QStringLiteral("Key: plain"));
    }

    void recordPreviewFontSheet() {
        TempDir dir;
        TQrex archive;
        archive.SetFileName(dir / "a.qrex");
        QVERIFY(archive.Open());
        const auto font = FontPayload(32, 20, 6);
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
        archive.SetKey("k", 1);
        QVERIFY(archive.WriteRecord("secret", "s", 1, 2));
        TFakeDialogs dialogs;
        TMainForm main(dialogs);
        main.OpenArchive(QString::fromStdString(dir / "a.qrex"));
        main.SelectRows({0});
        main.PreviewButtonClick();
        QCOMPARE(dialogs.Shown, QStringList{"error: Failed reading record info. If the record is password-protected,\n"
                                            "make sure to set the required password in Security Settings."});
    }

    void gaugeValuesAndCaptions() {
        TNWKGauge g;
        g.SetPosition(1.5);
        QCOMPARE(g.Position(), 1.0);
        g.SetPosition(-0.2);
        QCOMPARE(g.Position(), 0.0);
        g.SetMinValue(2);
        QCOMPARE(g.MinValue(), 0.0);
        g.SetPosition(0.125);
        QCOMPARE(g.Caption(), QStringLiteral("12%"));
        g.SetTextFrac(true);
        g.SetPosition(0.1);
        QCOMPARE(g.Caption(), QStringLiteral("0.100"));
        g.SetFrameColor(0x123456);
        QCOMPARE(g.ColorScheme(), csCustom);
        g.SetColorScheme(csGrass);
        QCOMPARE(g.FrameColor(), 0x156F37u);
    }

    void gaugeEditing() {
        TNWKGauge g;
        g.resize(62, 18);
        int changes = 0;
        connect(&g, &TNWKGauge::Change, this, [&] { ++changes; });
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(31, 5));
        QCOMPARE(changes, 0); // editing not allowed
        g.SetAllowEditing(true);
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(1, 5));
        QCOMPARE(g.Position(), 0.0);
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(61, 5));
        QCOMPARE(g.Position(), 1.0);
        QTest::mouseClick(&g, Qt::LeftButton, {}, QPoint(31, 5));
        QCOMPARE(g.Position(), 0.5);
        QTest::mousePress(&g, Qt::LeftButton, {}, QPoint(40, 5));
        QTest::mouseMove(&g, QPoint(200, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(200, 5), QPointF(200, 5), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&g, &move);
        QTest::mouseRelease(&g, Qt::LeftButton, {}, QPoint(200, 5));
        QCOMPARE(g.Position(), 1.0);

        // The inline field: a text that is not a number keeps the value and still reports a change.
        g.SetPosition(0.25);
        changes = 0;
        QTest::mouseClick(&g, Qt::RightButton, {}, QPoint(10, 5));
        QVERIFY(g.InlineField() && g.InlineField()->isVisibleTo(&g));
        g.InlineField()->setText(QStringLiteral("not a number"));
        QTest::keyClick(g.InlineField(), Qt::Key_Return);
        QCOMPARE(g.Position(), 0.25);
        QCOMPARE(changes, 1);
        QVERIFY(!g.InlineField()->isVisibleTo(&g));

        // Too small to hold a bar: no pointer input.
        TNWKGauge tiny;
        tiny.resize(2, 18);
        tiny.SetAllowEditing(true);
        QTest::mouseClick(&tiny, Qt::LeftButton, {}, QPoint(1, 5));
        QCOMPARE(tiny.Position(), 0.0);
    }

    void colourBoxPixels() {
        TNWKColorBox box;
        box.resize(40, 40);
        box.SetGridWidth(0);
        QCOMPARE(box.GridWidth(), 1);
        box.SetGridWidth(8);
        box.SetColor(0x000000FFu); // red, alpha 0: only the checker
        TBitmapEx b = box.Render();
        QCOMPARE(b.Pixel(2, 2), 0xFF303030u);  // even cell
        QCOMPARE(b.Pixel(10, 2), 0xFF505050u); // odd cell
        QCOMPARE(b.Pixel(0, 0), 0xFF000000u);  // frame
        box.SetColor(0xFF0000FFu);             // opaque red: w = 254
        b = box.Render();
        QCOMPARE((b.Pixel(2, 2) >> 16) & 0xFF, (255u * 254 / 256) + (0x30u * 2 / 256));
        box.setEnabled(false);
        b = box.Render();
        QCOMPARE(b.Pixel(8, 8), 0xFFA0A0A0u); // on a hatch line
        QCOMPARE(b.Pixel(3, 2), 0xFF303030u); // the checker between the lines
    }
};

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"

