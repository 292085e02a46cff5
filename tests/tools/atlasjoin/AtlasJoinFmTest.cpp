/*
 * Drives the AtlasJoin window offscreen. The tests check that each control re-packs the atlas at
 * once and that exported files match those of the qrex atlas command byte for byte. They also
 * check that a saved project reopens and repacks into the outputs chosen before, and that
 * unreadable inputs block export. WriteSprites creates PNG sprites in sprites/ and sprites/fx.
 * TFakeDialogs supplies the next file name through NextFile and collects every shown message in
 * Shown, which a clean run leaves empty.
 */
#include "atlasjoin/AtlasJoinFm.hpp"
#include "atlasjoin/AtlasView.hpp"
#include "imaging/VornexaPNG.hpp"
#include "support/FakeDialogs.hpp"
#include "support/TempDir.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QSpinBox>
#include <QTest>

#include <filesystem>

using namespace vx;

namespace {

// Sprites of mixed sizes with transparent borders, so that trimming and
// turning both have work.
void WriteSprites(const TempDir& dir, int count, std::uint32_t seed = 1) {
    // Sizes cycle with i: width 6+(i*7)%40 and height 4+(i*13)%30. Sprite 0 is 6x4 with its opaque
    // block at x 2 to 4, rows 1 to 2. Every fourth sprite goes into fx as f<i>.png and the rest
    // are written as s<i>.png.
    std::filesystem::create_directories(dir / "sprites/fx");
    for (int i = 0; i < count; ++i) {
        const std::int32_t w = 6 + (i * 7) % 40, h = 4 + (i * 13) % 30;
        TBitmapEx b(w, h);
        for (std::int32_t y = 1; y < h - 1; ++y)
            for (std::int32_t x = 2; x < w - 1; ++x)
                b.Scanline(y)[x] = 0xFF000000u | (seed * 2654435761u + static_cast<std::uint32_t>(i * 977 + x * 31 + y * 7));
        const std::string name = (i % 4 ? "sprites/s" : "sprites/fx/f") + std::to_string(i) + ".png";
        // QVERIFY in a void helper only returns from this helper when it fails.
        QVERIFY(SavePng(dir / name, b, 1));
    }
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

QByteArray FileBytes(const std::string& path) {
    QFile file(Q(path));
    // A file that cannot be opened gives an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonObject Rect(const TRect2& r) {
    // This turns edges into the x, y, w, h object the atlas map uses for rectangles.
    return {{"x", r.Left}, {"y", r.Top}, {"w", r.Right - r.Left}, {"h", r.Bottom - r.Top}};
}

} // namespace

class AtlasJoinFmTest : public QObject {
    Q_OBJECT

private slots:
    void packsAtOnceAndFollowsEverySetting() {
        TempDir dir;
        WriteSprites(dir, 24);
        TFakeDialogs dialogs;
        TAtlasJoinForm form(dialogs);
        // Before any input is added, the status asks for images.
        QVERIFY(form.StatusText().startsWith("Add images"));
        form.AddInputs({Q(dir / "sprites")});
        QCOMPARE(form.Atlas().Frames.size(), std::size_t{24});
        QVERIFY2(form.StatusText().startsWith("24 sprites on 1 page of "), qPrintable(form.StatusText()));

        // Every control reaches the atlas at once.
        form.findChild<QCheckBox*>("Trim")->setChecked(true);
        // Each setter here must re-pack the atlas with no further call, which the checks of
        // Settings and the trimmed frames confirm.
        form.findChild<QCheckBox*>("Rotate")->setChecked(true);
        form.findChild<QCheckBox*>("PowerOfTwo")->setChecked(true);
        form.findChild<QSpinBox*>("Padding")->setValue(2);
        form.findChild<QSpinBox*>("Extrude")->setValue(1);
        // Heuristic index 3 is Skyline.
        form.findChild<QComboBox*>("Heuristic")->setCurrentIndex(3);
        const TAtlasSettings& s = form.Atlas().Settings;
        QVERIFY(s.Trim && s.Rotate && s.PowerOfTwo && s.Padding == 2 && s.Extrude == 1);
        QCOMPARE(s.Heuristic, TPackHeuristic::Skyline);
        QVERIFY(std::any_of(form.Atlas().Frames.begin(), form.Atlas().Frames.end(), [](const TAtlasFrame& f) { return f.Trimmed; }));
        // A 64-pixel limit cannot hold all 24 sprites on one page. The page chooser is therefore
        // enabled, with one entry per page.
        form.findChild<QSpinBox*>("MaxSize")->setValue(64);
        QVERIFY(form.Atlas().Pages.size() > 1);
        auto* pages = form.findChild<QComboBox*>("PageChoice");
        QVERIFY(pages->isEnabled());
        QCOMPARE(pages->count(), static_cast<int>(form.Atlas().Pages.size()));
        form.ShowPage(1);
        QCOMPARE(form.View()->Page(), 1);
        // One ZoomIn doubles the zoom from 1, and the view resizes to twice the page.
        form.View()->ZoomIn();
        QCOMPARE(form.View()->Zoom(), 2.0);
        QCOMPARE(form.View()->size(), QSize(form.Atlas().Pages[1].Width() * 2, form.Atlas().Pages[1].Height() * 2));
        form.View()->grab(); // paints outlines and names without trouble
    }

    // The window's files are byte for byte those of qrex atlas with the same
    // settings, and the map parses and matches the atlas.
    void exportMatchesTheCommandLine() {
        TempDir dir;
        WriteSprites(dir, 30);
        TFakeDialogs dialogs;
        TAtlasJoinForm form(dialogs);
        TAtlasProject p;
        p.Inputs = {dir / "sprites"};
        // These settings are given through a project and match the flags passed to qrex below.
        p.Settings.Trim = p.Settings.Rotate = true;
        p.Settings.Padding = 1;
        p.Settings.Extrude = 2;
        p.Settings.MaxSize = 256;
        form.SetProject(p);
        dialogs.NextFile = Q(dir / "win.png");
        // NextFile answers the save dialog, and the export must show no message.
        form.ExportFilesClick();
        QVERIFY2(dialogs.Shown.isEmpty(), qPrintable(dialogs.Shown.join("; ")));

        QProcess qrex;
        qrex.setWorkingDirectory(Q(dir.Path()));
        // QREX_PATH gives the command-line tool. It runs in the temporary folder and writes
        // cli.png and cli.json there.
        qrex.start(QStringLiteral(QREX_PATH), {"atlas", "cli.png", "sprites", "--trim", "--rotate", "--pad", "1", "--extrude", "2", "--max", "256"});
        QVERIFY(qrex.waitForFinished(30000));
        QCOMPARE(qrex.exitCode(), 0);
        QCOMPARE(FileBytes(dir / "win.png"), FileBytes(dir / "cli.png"));
        QByteArray cliMap = FileBytes(dir / "cli.json");
        // The map names its own image, so cli.png is swapped for win.png before the byte
        // comparison.
        cliMap.replace("\"cli.png\"", "\"win.png\"");
        const QByteArray map = FileBytes(dir / "win.json");
        QCOMPARE(map, cliMap);

        QJsonParseError error;
        const QJsonObject root = QJsonDocument::fromJson(map, &error).object();
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonObject frames = root["frames"].toObject();
        QCOMPARE(frames.size(), 30);
        for (const TAtlasFrame& f : form.Atlas().Frames) {
            const QJsonObject o = frames[Q(f.Name)].toObject();
            // Each frame rectangle is its Position plus the kept size. spriteSourceSize is the
            // kept part within the source, and sourceSize is the source's full size.
            QCOMPARE(o["frame"].toObject(), Rect({f.Position.X, f.Position.Y, f.Position.X + f.KeptWidth(), f.Position.Y + f.KeptHeight()}));
            QCOMPARE(o["rotated"].toBool(), f.Rotated);
            QCOMPARE(o["trimmed"].toBool(), f.Trimmed);
            QCOMPARE(o["spriteSourceSize"].toObject(), Rect(f.Kept));
            QCOMPARE(o["sourceSize"].toObject(), (QJsonObject{{"w", f.SourceSize.X}, {"h", f.SourceSize.Y}}));
        }
        const QJsonObject meta = root["meta"].toObject();
        QCOMPARE(meta["image"].toString(), QStringLiteral("win.png"));
        QCOMPARE(meta["format"].toString(), QStringLiteral("RGBA8888"));
        QCOMPARE(meta["size"].toObject(), (QJsonObject{{"w", form.Atlas().Pages[0].Width()}, {"h", form.Atlas().Pages[0].Height()}}));
    }

    // Saved, opened again, and one click re-packs the changed folder into the
    // files and the archive chosen before.
    void projectsAndRepacking() {
        TempDir dir;
        WriteSprites(dir, 10);
        TFakeDialogs dialogs;
        // The window is held in a unique_ptr so it can be replaced by a fresh one that knows only
        // the saved project.
        auto form = std::make_unique<TAtlasJoinForm>(dialogs);
        form->AddInputs({Q(dir / "sprites")});
        form->findChild<QCheckBox*>("Square")->setChecked(true);
        dialogs.NextFile = Q(dir / "out.png");
        form->ExportFilesClick();
        dialogs.NextFile = Q(dir / "game.qrex");
        form->ExportArchiveClick();
        dialogs.NextFile = Q(dir / "game.atlasjoin");
        form->SaveProjectClick();
        QVERIFY2(dialogs.Shown.isEmpty(), qPrintable(dialogs.Shown.join("; ")));
        const TAtlasProject saved = form->Project();
        form = std::make_unique<TAtlasJoinForm>(dialogs);
        // NextFile still holds game.atlasjoin, so the new window opens the project just saved.
        form->OpenProjectClick();
        QCOMPARE(form->Project(), saved);
        QVERIFY(form->Atlas().Settings.Square);

        const QByteArray before = FileBytes(dir / "out.png");
        // Twelve sprites with another seed overwrite s-files and f-files 0 to 9 with new pixels
        // and add two more. One repack must then rewrite out.png and the archive chosen before.
        WriteSprites(dir, 12, 2);
        form->RepackClick();
        QVERIFY2(dialogs.Shown.isEmpty(), qPrintable(dialogs.Shown.join("; ")));
        QCOMPARE(form->Atlas().Frames.size(), std::size_t{12});
        QVERIFY(FileBytes(dir / "out.png") != before);
        TQrex archive;
        archive.SetFileName(dir / "game.qrex");
        QVERIFY(archive.Open());
        TBlock map;
        QVERIFY(archive.ReadRecord("atlas.atlas.json", map));
        // The map is stored under atlas.atlas.json, and its bytes equal AtlasMapJson for the
        // repacked atlas named atlas.
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(map.Data.get()), map.Size),
                 QByteArray::fromStdString(AtlasMapJson(form->Atlas(), {"atlas"})));

        dialogs.NextFile = Q(dir / "sprites/s1.png"); // not a project
        form->OpenProjectClick();
        QCOMPARE(dialogs.Shown, QStringList{"error: This is not an AtlasJoin project."});
    }

    void refusalsAndDrops() {
        TempDir dir;
        WriteSprites(dir, 3);
        WriteText(dir / "broken.png", "no picture");
        TFakeDialogs dialogs;
        TAtlasJoinForm form(dialogs);
        // Both dropped paths become inputs, the unreadable one too, and the status names the file
        // that could not be read.
        form.FilesDropped({Q(dir / "sprites"), Q(dir / "broken.png")});
        QCOMPARE(form.Project().Inputs.size(), std::size_t{2});
        QVERIFY2(form.StatusText().contains("Cannot read the image " + Q(dir / "broken.png")), qPrintable(form.StatusText()));
        dialogs.NextFile = Q(dir / "out.png");
        // With an unreadable input, export shows one message and writes no file.
        form.ExportFilesClick();
        QCOMPARE(dialogs.Shown.size(), 1);
        QVERIFY(!QFile::exists(Q(dir / "out.png")));
        auto* list = form.findChild<QListWidget*>("InputList");
        // Row 1 is broken.png, so removing it brings the status back to the three sprites.
        list->setCurrentRow(1);
        form.RemoveClick();
        QVERIFY2(form.StatusText().startsWith("3 sprites"), qPrintable(form.StatusText()));
    }
};

QTEST_MAIN(AtlasJoinFmTest)
#include "AtlasJoinFmTest.moc"
