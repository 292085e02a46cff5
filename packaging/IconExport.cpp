// Writes the program's own icon as the hicolor PNG files that the package
// installs: ROOT/SIZExSIZE/apps/vornexa-manager.png for every size given.
#include "gui/AppIcons.hpp"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s ROOT SIZE...\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    const QString root = QString::fromLocal8Bit(argv[1]);
    for (int i = 2; i < argc; ++i) {
        const int size = std::atoi(argv[i]);
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(root).arg(size);
        if (size < 1 || !QDir().mkpath(folder) ||
            !vx::ProgramIconPixmap(size).save(folder + QStringLiteral("/vornexa-manager.png"), "PNG")) {
            std::fprintf(stderr, "cannot write the %s icon under %s\n", argv[i], argv[1]);
            return 1;
        }
    }
    return 0;
}
