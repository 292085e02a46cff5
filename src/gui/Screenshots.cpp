/*
 * Builds a small archive with one record of each kind in a temporary folder, opens it in the main
 * window, then drives each child window into a chosen state and saves a grab of it as a PNG in the
 * target folder. Message boxes go through TScreenshotDialogs, which grabs each box instead of
 * waiting for the user and answers yes to every question. Every grab and every build step feeds
 * one success flag, and RenderScreenshots returns 0 only when all of them held, so a missing
 * picture shows as a non-zero exit status.
 */
#include "gui/Screenshots.hpp"

#include "gui/QtText.hpp"
#include "gui/AuthFm.hpp"
#include "gui/Dialogs.hpp"
#include "tasks/Extras.hpp"
#include "tasks/FontLookup.hpp"
#include "tasks/FontMaker.hpp"
#include "tasks/ImageTasks.hpp"
#include "gui/MainFm.hpp"
#include "gui/ImageFm.hpp"
#include "gui/ImagePreviewFm.hpp"
#include "gui/PreviewFm.hpp"
#include "gui/nwkColorBox.hpp"
#include "gui/nwkProgressBar.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "imaging/VornexaConv.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTableView>
#include <QCheckBox>
#include <QGridLayout>
#include <QTabWidget>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>

#include <cmath>
#include <cstdio>

namespace vx {

namespace {

// A strip of eight animation frames: a ball bouncing over a transparent field.
bool WriteSpriteStrip(const QString& path) {
    // Eight 32 by 32 frames sit side by side in the 256 by 32 strip; frame f covers columns f*32
    // to f*32+31.
    TBitmapEx strip(256, 32);
    for (int f = 0; f < 8; ++f) {
        // The ball's centre height follows one sine swing over the eight frames: frame 0 is at 16,
        // frame 2 at 25 and frame 6 at 7.
        const double cy = 16 + 9 * std::sin(f * 3.14159 / 4);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const double d = std::hypot(x - 15.5, y - cy);
                // Alpha is full inside radius 8.5 and falls linearly to zero at 9.5, a one-pixel
                // soft edge; beyond that the pixel is fully transparent.
                const double a = std::clamp(9.5 - d, 0.0, 1.0);
                // Brightness drops by 14 per pixel of distance from the centre, capped at a drop
                // of 160: the centre gets 255 and a pixel at distance 8 gets 143.
                const auto shade = static_cast<std::uint32_t>(255 - std::clamp(d * 14, 0.0, 160.0));
                // The pixel packs alpha in the top byte, the shade in the next byte, 0.6 of the
                // shade below that, and a constant low byte.
                strip.Scanline(y)[f * 32 + x] = (static_cast<std::uint32_t>(a * 255) << 24) | (shade << 16) |
                                                 (static_cast<std::uint32_t>(shade * 0.6) << 8) | 0x30;
            }
    }
    return SaveImageFile(ToStdString(path), strip);
}

// A bitmap font of the printable ASCII characters, made as GlyphKit makes it.
std::vector<std::uint8_t> FontPayload() {
    TFontFace face;
    TFontOptions options;
    TMadeFont font;
    // FindFont and MakeFontRecord report errors as text that is empty on success; any failure
    // returns an empty payload, which BuildSampleArchive treats as failure.
    if (!FindFont("DejaVu Sans:Bold", face).empty()) return {};
    options.FontFile = face.File;
    options.FaceIndex = face.Index;
    options.Size = 15;
    return MakeFontRecord(options, font).empty() ? font.Payload : std::vector<std::uint8_t>{};
}

// Showing the widget and processing pending events lets it lay out and paint before the grab; one
// line per file goes to standard output whether or not the save worked.
bool Grab(QWidget& widget, const QString& path) {
    widget.show();
    QApplication::processEvents();
    const bool saved = widget.grab().save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", ToStdString(path).c_str());
    return saved;
}

// Answers every box by saving a picture of it.
class TScreenshotDialogs final : public IDialogs {
public:
    // Confirm and Warning return true so the calling code carries on past the box; the three file
    // pickers return empty results.
    explicit TScreenshotDialogs(QString folder) : FFolder(std::move(folder)) {}
    void Error(QWidget* parent, const QString& text) override { Show(parent, TBoxKind::Error, text); }
    void Information(QWidget* parent, const QString& text) override { Show(parent, TBoxKind::Information, text); }
    bool Confirm(QWidget* parent, const QString& text) override {
        Show(parent, TBoxKind::Question, text);
        return true;
    }
    bool Warning(QWidget* parent, const QString& text) override {
        Show(parent, TBoxKind::Warning, text);
        return true;
    }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList OpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
    // Cleared by any message-box grab that fails; RenderScreenshots folds it into the exit status.
    bool Ok = true;

private:
    void Show(QWidget* parent, TBoxKind kind, const QString& text) {
        TMessageBox box(parent, kind, text);
        // Files are numbered in call order with two zero-padded digits, so the third box becomes
        // message-03.png.
        Ok &= Grab(box, FFolder + QStringLiteral("/message-%1.png").arg(++FCount, 2, 10, QLatin1Char('0')));
    }
    QString FFolder;
    int FCount = 0;
};

} // namespace

bool BuildSampleArchive(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    TQrex archive;
    archive.SetFileName(ToStdString(path));
    // Opening in overwrite mode creates the archive afresh; the mode is then switched to update so
    // the later calls add records to it.
    archive.SetOpenMode(opOverwrite);
    if (!archive.Open()) return false;
    archive.SetOpenMode(opUpdate);
    const QString readme = folder + QStringLiteral("/readme.txt");
    QFile text(readme);
    if (!text.open(QIODevice::WriteOnly)) return false;
    // Forty copies of one line give the readme record some size.
    text.write(QByteArray("Level data and credits for the sample game.\n").repeated(40));
    text.close();
    const QString strip = folder + QStringLiteral("/Ball.png");
    // The strip stays in the archive's folder after it is added, because RenderScreenshots loads
    // it again into the add-image dialog.
    if (!WriteSpriteStrip(strip) || !AddFileRecord(archive, ToStdString(readme)).empty()) return false;

    TImageOptions image;
    image.SourcePath = ToStdString(strip);
    image.Key = ImageKeyForFile(image.SourcePath);
    // The pattern and texture sizes are filled in from the strip's 256 by 32 dimensions.
    GuessSizes(256, 32, image.PatternSize, image.TextureSize);
    if (!AddImageRecord(archive, image).empty()) return false;
    const auto font = FontPayload();
    if (font.empty()) return false;
    const std::string config = "[video]\nwidth=1280\nheight=720\n";
    const std::string shader = "void main() { gl_FragColor = vec4(1.0); }\n";
    // Only the shader record is written under the key; ResetKey right after means every later
    // record is written without it.
    archive.SetKey("sample password", 15);
    // The result is kept in secure instead of being chained, so the key is reset even when this
    // write fails.
    const bool secure = archive.WriteRecord("shaders.glsl", shader.data(), static_cast<std::int32_t>(shader.size()), rtFile);
    archive.ResetKey();
    // The chain stops at the first failed write. The notes record takes only the first five bytes
    // of the config text.
    return secure && archive.WriteRecord("interface.font", font.data(), static_cast<std::int32_t>(font.size()), rtFont) &&
           archive.WriteRecord("settings.ini", config.data(), static_cast<std::int32_t>(config.size()), 7) &&
           archive.WriteRecord("notes", config.data(), 5, rtNone);
}

int RenderScreenshots(const QString& folder) {
    // An existing folder is accepted; a folder that cannot be made ends the run with status 1.
    if (!QDir().mkpath(folder)) return 1;
    // The temporary folder, holding the archive and the strip, is removed when work goes out of
    // scope on return, after every window has used them.
    QTemporaryDir work;
    const QString archivePath = work.path() + QStringLiteral("/sample.qrex");
    if (!BuildSampleArchive(archivePath)) {
        std::fprintf(stderr, "cannot build the sample archive\n");
        return 1;
    }
    TScreenshotDialogs dialogs(folder);
    TMainForm main(dialogs);
    main.resize(720, 360);
    // FormCreate opens the sample archive; a row is then selected and the selection commands
    // enabled so the grab shows them active.
    main.FormCreate(archivePath);
    main.SelectRows({1});
    main.EnableSelectionCommands(true);
    main.ShowStatus(QStringLiteral("7 files added."));
    bool ok = Grab(main, folder + QStringLiteral("/main-window.png"));

    TAuthForm& auth = *main.AuthForm();
    // The security dialog is given the open archive before it is grabbed.
    auth.FArchive = &main.Archive;
    ok &= Grab(auth, folder + QStringLiteral("/security-dialog.png"));
    // The second grab shows the dialog with text typed into the password field.
    auth.PassEdit()->setText(QStringLiteral("a password of 22 chars"));
    ok &= Grab(auth, folder + QStringLiteral("/security-dialog-key.png"));
    auth.hide();

    // The add-image dialog with a sprite strip loaded, as a user sees it after Browse.
    TImageForm& image = *main.ImageForm();
    image.LoadSourceImage(work.path() + QStringLiteral("/Ball.png"));
    ok &= Grab(image, folder + QStringLiteral("/add-image-dialog.png"));
    // The mask view is grabbed after a click on the mask button; clicking the source button before
    // hiding puts the dialog back on its source view.
    image.MaskButton->click();
    ok &= Grab(image, folder + QStringLiteral("/add-image-dialog-mask.png"));
    image.SourceButton->click();
    image.hide();

    // The output preview of that image, with the pattern grid.
    TImagePreviewForm& output = *main.ImagePreviewForm();
    TImageOptions options = image.Options();
    // The textures are built at 64 by 64, and the form's texture and pattern sizes are copied from
    // the same options so the drawn grid matches them.
    options.TextureSize = {64, 64};
    // BuildPreviewTextures reports errors as text, so only an empty result counts as success.
    ok &= BuildPreviewTextures(output.Textures, options).empty();
    output.TextureSize = options.TextureSize;
    output.PatternSize = options.CellSize();
    output.Browser()->GridBox()->setChecked(true);
    output.resize(360, 360);
    output.show();
    output.Browser()->RightButtonClick();
    ok &= Grab(output, folder + QStringLiteral("/output-preview.png"));
    output.hide();

    // The record preview: an image record's Info and Image sheets, then a font.
    TPreviewForm& preview = *main.PreviewForm();
    // The image record is grabbed first on the sheet shown after loading, then on sheet index 1
    // with the grid on; the font record is loaded next and grabbed on sheet index 1 as well.
    ok &= preview.LoadRecord("ball.image", main.Archive);
    ok &= Grab(preview, folder + QStringLiteral("/record-preview-info.png"));
    preview.Browser()->GridBox()->setChecked(true);
    preview.Sheets()->setCurrentIndex(1);
    ok &= Grab(preview, folder + QStringLiteral("/record-preview-image.png"));
    ok &= preview.LoadRecord("interface.font", main.Archive);
    preview.Sheets()->setCurrentIndex(1);
    ok &= Grab(preview, folder + QStringLiteral("/record-preview-font.png"));
    preview.hide();

    // The two controls: gauges in several schemes, colour boxes enabled and disabled.
    QWidget controls;
    // Each widget and the nested layout become children of controls, which deletes them when it
    // goes out of scope.
    auto* grid = new QGridLayout(&controls);
    const std::pair<TColorScheme, const char*> schemes[] = {{csDesert, "csDesert"}, {csGrass, "csGrass"}, {csSky, "csSky"},
                                                           {csRose, "csRose"}, {csHackers, "csHackers"}, {csNight, "csNight"},
                                                           {csVelvet, "csVelvet"}, {csMetal, "csMetal"}};
    int row = 0;
    // One row per scheme: row r gets position 0.15 + 0.1r, from 0.15 to 0.85, and odd rows show
    // the caption as a number instead of a percentage.
    for (const auto& [scheme, name] : schemes) {
        auto* gauge = new TNWKGauge;
        gauge->setFixedSize(180, 18);
        gauge->SetColorScheme(scheme);
        gauge->SetPosition(0.15 + 0.1 * row);
        gauge->SetTextFrac(row % 2 == 1);
        grid->addWidget(new QLabel(QString::fromLatin1(name)), row, 0);
        grid->addWidget(gauge, row++, 1);
    }
    auto* vertical = new TNWKGauge;
    vertical->setFixedSize(18, 140);
    vertical->SetOrientation(pbVertical);
    vertical->SetPosition(0.6);
    // The vertical gauge spans rows 0 to 5 in a third column.
    grid->addWidget(vertical, 0, 2, 6, 1);
    const std::uint32_t colours[] = {0xFF0000FFu, 0x80FF8000u, 0x00FFFFFFu};
    auto* boxes = new QHBoxLayout;
    // Four boxes cycle through three colours, so the fourth repeats the first; setEnabled(i < 3)
    // disables only the fourth.
    for (int i = 0; i < 4; ++i) {
        auto* box = new TNWKColorBox;
        box->setFixedSize(40, 40);
        box->SetColor(colours[i % 3]);
        box->setEnabled(i < 3); // the last one disabled: the cross-hatch
        boxes->addWidget(box);
    }
    boxes->addStretch(1);
    // row is 8 after the loop, so the boxes go below the last gauge and across all three columns.
    grid->addLayout(boxes, row, 0, 1, 3);
    ok &= Grab(controls, folder + QStringLiteral("/controls.png"));

    // Every message box of the main window.
    dialogs.Confirm(&main, QStringLiteral("Are you sure want to delete 3 records?"));
    // With the confirmation before this loop and the three calls after it, fourteen boxes are
    // grabbed, message-01.png to message-14.png.
    for (const char* text : {"Failed to create the specified file.", "The specified file or path is invalid.",
                             "Failed opening the specified file.", "This record key is already in use.",
                             "Failed to change the record's key.", "Failed sorting Archive records.",
                             "Failed executing GlyphKit!", "MeshPort is not installed beside Vornexa Manager.",
                             InvalidFormatText, SaveImageFailedText})
        dialogs.Error(&main, QString::fromLatin1(text));
    dialogs.Error(&main, MessageText(ExtractFileFailedText));
    dialogs.Information(&main, QStringLiteral("Qrex extensions are now registered with this application."));
    dialogs.Warning(&main, MessageText(NotPowerOfTwoText));
    // Zero only when every window grab, the preview textures and every message-box grab succeeded.
    return ok && dialogs.Ok ? 0 : 1;
}

}  // namespace vx
