// Opening an archive in the main window and showing the list (offscreen):
// the time from Open to a painted window, beside the container's own Open
// (the floor: reading the index).
// usage: window_open_bench [COUNT | ARCHIVE]: an archive of COUNT records
// (100 000) made for the run, or an archive that exists (such as the one
// bench/make_archive makes).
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
    const std::string named = argc > 1 ? argv[1] : "";
    const bool given = !named.empty() && named.find_first_not_of("0123456789") != std::string::npos;
    int count = given ? 0 : named.empty() ? 100000 : std::atoi(named.c_str());
    QTemporaryDir dir;
    const std::string path = given ? named : (dir.path() + QStringLiteral("/big.qrex")).toStdString();
    if (!given) {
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
    // The first round of each also pays for memory fresh from the kernel.
    double index = 1e9, indexFirst = 0;
    for (int round = 0; round < 3; ++round) {
        timer.start();
        if (!floor.Open()) {
            std::fprintf(stderr, "cannot open %s: %s\n", path.c_str(), floor.ErrorText().c_str());
            return 1;
        }
        index = std::min(index, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (round == 0) indexFirst = index;
    }

    TQtDialogs dialogs;
    TMainForm window(dialogs);
    window.resize(800, 600);
    window.show();
    QApplication::processEvents();
    double shown = 1e9, shownFirst = 0;
    for (int round = 0; round < 3; ++round) {
        timer.restart();
        window.OpenArchive(QString::fromStdString(path));
        window.grab(); // the list painted
        shown = std::min(shown, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (round == 0) shownFirst = shown;
    }
    count = floor.RecordCount();
    std::printf("records %d  index %.1f ms (first %.1f)  window open and painted %.1f ms (first %.1f)  ratio %.2f\n",
                count, index, indexFirst, shown, shownFirst, shown / index);
    return 0;
}
