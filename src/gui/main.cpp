// vornexa-manager: the desktop manager of .qrex archives.
//   vornexa-manager [ARCHIVE]          open ARCHIVE at start
//   vornexa-manager --screenshot DIR   render every window into DIR and exit
#include "gui/AppIcons.hpp"
#include "gui/ApplicationTitle.hpp"
#include "gui/Dialogs.hpp"
#include "gui/MainFm.hpp"
#include "gui/Screenshots.hpp"

#include <QApplication>
#include <QScreen>

#include <clocale>

using namespace vx;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    SetApplicationTitle();
    // The desktop matches the window to the installed entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("vornexa-manager"));
    QApplication::setWindowIcon(ProgramIcon());
    std::setlocale(LC_NUMERIC, ""); // the size texts group digits as the user's locale does
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 3 && arguments[1] == QStringLiteral("--screenshot")) return RenderScreenshots(arguments[2]);

    TQtDialogs dialogs;
    TMainForm window(dialogs);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) // centred at start
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    window.FormCreate(arguments.size() >= 2 ? arguments[1] : QString());
    return QApplication::exec();
}
