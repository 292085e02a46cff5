// Opening an archive of 100 000 records in the main window and showing the
// list (offscreen): the time from Open to a painted window, beside the
// container's own Open (the floor: reading the index).
#include "gui/Dialogs.hpp"
#include "gui/MainFm.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

using namespace vx;

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const std::string path = (dir.path() + QStringLiteral("/big.qrex")).toStdString();
    {
        TQrex archive;
        archive.SetFileName(path);
        archive.SetOpenMode(opOverwrite);
        archive.Open();
        archive.SetOpenMode(opUpdate);
        std::vector<TPreparedRecord> records(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const std::string data = "record " + std::to_string(i);
            archive.PrepareRecord("level" + std::to_string(i / 100) + "/item" + std::to_string(i) + ".dat", data.data(),
                                  static_cast<std::int32_t>(data.size()), static_cast<std::uint16_t>(1 + i % 3), 46000.0,
                                  records[static_cast<std::size_t>(i)]);
        }
        if (!archive.WriteRecords(records)) return 1;
    }
    QElapsedTimer timer;
    TQrex floor;
    floor.SetFileName(path);
    double index = 1e9;
    for (int round = 0; round < 3; ++round) {
        timer.start();
        floor.Open();
        index = std::min(index, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }

    TQtDialogs dialogs;
    TMainForm window(dialogs);
    window.resize(800, 600);
    window.show();
    QApplication::processEvents();
    double shown = 1e9;
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        window.OpenArchive(QString::fromStdString(path));
        window.grab(); // the list painted
        shown = std::min(shown, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("records %d  index %.1f ms  window open and painted %.1f ms  ratio %.2f\n", count, index, shown,
                shown / index);
    return 0;
}
