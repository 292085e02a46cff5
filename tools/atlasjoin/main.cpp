// AtlasJoin: packs many small images into one big bitmap, with its map.
//   AtlasJoin [PROJECT]            open a saved project at start
//   AtlasJoin --screenshot DIR     render the window into DIR and exit
#include "AtlasJoinFm.hpp"
#include "SampleSprites.hpp"

#include <QApplication>
#include <QScreen>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("AtlasJoin"));
    QApplication::setApplicationDisplayName(QStringLiteral("AtlasJoin"));
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 3 && arguments[1] == QStringLiteral("--screenshot"))
        return vx::RenderAtlasJoinScreenshots(arguments[2]);

    vx::TQtDialogs dialogs;
    vx::TAtlasJoinForm window(dialogs);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    if (arguments.size() >= 2) window.OpenProject(arguments[1]);
    return QApplication::exec();
}
