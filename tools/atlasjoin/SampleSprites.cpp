/*
 * Writes reproducible sample sprite PNGs and renders screenshots of the AtlasJoin window from
 * them. A fixed-seed linear congruential generator picks each sprite's kind, size, colour and
 * position, so every run gives the same files. The screenshot routine writes 60 sprites into a
 * temporary folder, loads them as a project with trimming, rotation, padding and extrusion, and
 * saves the window at zoom 1 and zoom 2. A dialog stub answers every question with nothing, so no
 * dialog waits for input.
 */
#include "SampleSprites.hpp"

#include "AtlasJoinFm.hpp"
#include "AtlasView.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>

namespace vx {

namespace {

// Answers nothing: the screenshots ask no questions.
class TSilentDialogs final : public IDialogs {
public:
    // Errors go to standard error so a failed screenshot run still says why.
    void Error(QWidget*, const QString& text) override { std::fprintf(stderr, "AtlasJoin: %s\n", qPrintable(text)); }
    void Information(QWidget*, const QString&) override {}
    bool Confirm(QWidget*, const QString&) override { return false; }
    bool Warning(QWidget*, const QString&) override { return false; }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QString OpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    QStringList OpenFiles(QWidget*, const QString&, const QString&) override { return {}; }
};

const char* const Kinds[] = {"gem", "coin", "star", "heart", "shield", "bolt", "leaf", "button"};

// Picks the outline by kind % 6, so kinds 6 and 7 take the same shapes as 0 and 1. The star
// alternates 10 points between the full radius and 0.45 of it, starting at the top and stepping 36
// degrees.
QPainterPath Shape(int kind, const QRectF& r) {
    QPainterPath path;
    switch (kind % 6) {
    case 0: path.addEllipse(r); break;
    case 1: path.addRoundedRect(r, r.width() / 5, r.height() / 5); break;
    case 2: {
        const QPointF c = r.center();
        for (int i = 0; i < 10; ++i) {
            const double a = -M_PI / 2 + i * M_PI / 5, k = i % 2 ? 0.45 : 1.0;
            const QPointF p(c.x() + std::cos(a) * r.width() / 2 * k, c.y() + std::sin(a) * r.height() / 2 * k);
            if (i == 0) path.moveTo(p);
            else path.lineTo(p);
        }
        path.closeSubpath();
        break;
    }
    case 3: {
        path.moveTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.center().y());
        path.lineTo(r.center().x(), r.bottom());
        path.lineTo(r.left(), r.center().y());
        path.closeSubpath();
        break;
    }
    case 4: path.addRect(r); break;
    default: {
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.center().x(), r.top());
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        break;
    }
    }
    return path;
}

} // namespace

bool WriteSampleSprites(const QString& folder, int count) {
    QDir dir(folder);
    // Creates the folder together with its ui subfolder, where the wide sprites go.
    if (!dir.mkpath(QStringLiteral("ui"))) return false;
    std::uint32_t seed = 12345;
    const auto next = [&seed](int range) {
        // Unsigned arithmetic wraps modulo 2^32. The higher bits, taken after the shift, vary more
        // than the low ones before the modulo picks a value in 0..range-1.
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<std::uint32_t>(range));
    };
    for (int i = 0; i < count; ++i) {
        const int kind = next(8);
        const bool wide = kind == 7;
        // Wide sprites are 60..129 by 20..33 px; the others are 20..75 px on each side.
        const int w = wide ? 60 + next(70) : 20 + next(56), h = wide ? 20 + next(14) : 20 + next(56);
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Stepping the hue by 47 degrees gives neighbouring sprites clearly different colours.
        const QColor colour = QColor::fromHsv((i * 47) % 360, 150 + next(90), 200 + next(55));
        // The shape starts 2..5 px in and is 8 px smaller than the image, so its right edge ends
        // at least 3 px from the border, leaving room for the 2 px pen.
        const QRectF area(2 + next(4), 2 + next(4), w - 8, h - 8);
        painter.setPen(QPen(colour.darker(170), 2));
        painter.setBrush(colour);
        painter.drawPath(Shape(wide ? 1 : kind, area));
        painter.end();
        // For example, sprite 7 of kind coin is named coin-07.png, while a button is named
        // ui/button-07.png.
        const QString name = QStringLiteral("%1%2-%3.png").arg(wide ? QStringLiteral("ui/") : QString(),
                                                                QString::fromLatin1(Kinds[kind]))
                                 .arg(i, 2, 10, QLatin1Char('0'));
        if (!image.save(dir.filePath(name))) return false;
    }
    return true;
}

int RenderAtlasJoinScreenshots(const QString& folder) {
    // The temporary folder and its sprites are deleted when the function returns.
    QTemporaryDir scratch;
    if (!scratch.isValid() || !QDir().mkpath(folder) || !WriteSampleSprites(scratch.filePath(QStringLiteral("sprites")), 60)) {
        std::fprintf(stderr, "AtlasJoin: cannot prepare the screenshots\n");
        return 1;
    }
    TSilentDialogs dialogs;
    TAtlasJoinForm window(dialogs);
    window.resize(1100, 700);
    TAtlasProject project;
    project.Inputs = {scratch.filePath(QStringLiteral("sprites")).toStdString()};
    project.Settings.MaxSize = 512;
    project.Settings.Trim = true;
    project.Settings.Rotate = true;
    project.Settings.Padding = 2;
    project.Settings.Extrude = 1;
    project.ArchiveName = "sprites";
    // SetProject packs at once, so the atlas is ready before the window is shown.
    window.SetProject(project);
    window.show();
    const auto shoot = [&](const char* name) {
        // Lets pending layout and paint events run, so the grab shows the current state.
        QApplication::processEvents();
        return window.grab().save(QDir(folder).filePath(QString::fromLatin1(name)));
    };
    bool ok = shoot("atlasjoin.png");
    window.View()->SetZoom(2.0);
    // The zoomed shot is taken even if the first save failed, and the result reports either
    // failure as exit code 1.
    ok = shoot("atlasjoin-zoom.png") && ok;
    return ok ? 0 : 1;
}

} // namespace vx
