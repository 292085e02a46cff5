/*
 * Renders two GlyphKit images into a folder and returns the exit status. The form is opened on an
 * archive in a temporary folder with dialogs that never wait. DejaVu Serif Bold is set with
 * outline and shadow, and the window is grabbed. The font is then added to that archive, and a
 * second image is drawn from the record read back from it. The status is 0 only when every step
 * and both saves succeed.
 */
#include "glyphkit/GlyphKitShots.hpp"

#include "glyphkit/GlyphKitFm.hpp"
#include "imaging/VornexaBmpLoad.hpp"
#include "tasks/PreviewRender.hpp"
#include "tasks/RecordPreview.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>

#include <cstdio>

namespace vx {

namespace {

// Nothing to ask while rendering: every question is answered yes.
class TQuietDialogs final : public IDialogs {
public:
    // Errors go to stderr, Confirm and Warning answer yes so a replace prompt cannot stop the run,
    // and file dialogs return an empty path.
    void Error(QWidget*, const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
    void Information(QWidget*, const QString&) override {}
    bool Confirm(QWidget*, const QString&) override { return true; }
    bool Warning(QWidget*, const QString&) override { return true; }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList OpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
};

// Prints "wrote" or "FAILED" with the path and passes ok through, so results chain with &=.
bool Saved(bool ok, const QString& path) {
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

} // namespace

int RenderGlyphKitScreenshots(const QString& folder) {
    if (!QDir().mkpath(folder)) return 1;
    // QTemporaryDir removes the folder and the archive in it when work leaves scope, after both
    // images are saved.
    QTemporaryDir work;
    const QString archivePath = work.path() + QStringLiteral("/game.qrex");
    TQuietDialogs dialogs;
    TGlyphKitForm form(dialogs, archivePath);
    if (!form.SelectFont(QStringLiteral("DejaVu Serif"), QStringLiteral("Bold"))) {
        std::fprintf(stderr, "DejaVu Serif Bold is not installed\n");
        return 1;
    }
    form.SizeEdit->setValue(28);
    form.OutlineEdit->setValue(1);
    form.ShadowBox->setChecked(true);
    form.ShadowXEdit->setValue(2);
    form.ShadowYEdit->setValue(3);
    // Called directly, so the grab does not wait for the remake timer.
    form.Remake();
    form.resize(1180, 660);
    form.show();
    // Lets the shown window lay out and paint before it is grabbed.
    QApplication::processEvents();
    const QString window = folder + QStringLiteral("/glyphkit.png");
    bool ok = Saved(form.grab().save(window), window);

    // Added, read back from the archive and drawn as the record preview's Font sheet draws it.
    const std::string key = form.KeyEdit->text().toStdString();
    ok &= form.AddButtonClick();
    TQrex archive;
    archive.SetFileName(archivePath.toStdString());
    TRecordPreview preview;
    TBitmapEx view;
    const QString sample = folder + QStringLiteral("/glyphkit-font.png");
    // If Open fails, Load is skipped and the sample is still drawn, but ok already holds the
    // failure.
    ok &= archive.Open() && preview.Load(archive, key);
    RenderFontSample(view, {640, 380}, preview.Font);
    ok &= Saved(SaveImageFile(sample.toStdString(), view), sample);
    return ok ? 0 : 1;
}

}  // namespace vx
