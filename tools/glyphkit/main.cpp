// GlyphKit: bitmap fonts from the system's fonts, added to a .qrex archive.
//   GlyphKit [ARCHIVE]            the window; the manager passes its open archive
//   GlyphKit --screenshot DIR     render the window and a font made with it into DIR and exit
#include "glyphkit/GlyphKitFm.hpp"
#include "glyphkit/GlyphKitShots.hpp"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("GlyphKit"));
    std::setlocale(LC_NUMERIC, "C");
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() >= 3 && arguments[1] == QStringLiteral("--screenshot"))
        return vx::RenderGlyphKitScreenshots(arguments[2]);

    vx::TQtDialogs dialogs;
    vx::TGlyphKitForm window(dialogs, arguments.size() >= 2 ? arguments[1] : QString());
    window.show();
    return QApplication::exec();
}
