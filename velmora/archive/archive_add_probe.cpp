// Adds one backup file to an archive as a program of its own, or merges another archive into it,
// for the tests that need a second program at the same moment or one killed in the middle.
//
//   archive_add_probe (--sqlite FILE | --postgres SOCKET_FOLDER PORT DATABASE USER)
//                     [--wait] [--stop-midway] (BACKUP | --merge OTHER_ARCHIVE)
//
// --wait: prints "ready" once the archive is open and adds only after a line on stdin.
// --stop-midway: prints "adding" after the first part of the records and waits to be killed;
// a merge does so within its second backup, once the first one is stored.
#include <QCoreApplication>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include "archive/archive.h"
#include "archive/archive_merge.h"
#include "system/operator_failure.h"

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    velmora::ArchiveLocation location;
    int next = 0;
    if (args.value(0) == QLatin1String("--sqlite")) {
        location = velmora::ArchiveLocation::sqlite(args.value(1));
        next = 2;
    } else if (args.value(0) == QLatin1String("--postgres")) {
        location.engine = velmora::ArchiveLocation::Engine::postgresql;
        location.postgres = {
            args.value(1), args.value(2).toInt(), args.value(3), args.value(4), {}};
        next = 5;
    }
    const bool wait = args.contains(QLatin1String("--wait"));
    const bool stopMidway = args.contains(QLatin1String("--stop-midway"));
    const bool merge = args.contains(QLatin1String("--merge"));
    const QString backup = args.value(args.size() - 1);
    if (next == 0 || args.size() <= next) {
        std::cerr << "archive_add_probe: wrong arguments\n";
        return 2;
    }
    try {
        velmora::Archive archive(location, velmora::Archive::Access::createWhenMissing);
        if (wait) {
            std::cout << "ready" << std::endl;
            std::string go;
            std::getline(std::cin, go);
        }
        int merged = 0;
        const auto midway = [stopMidway, merge, &merged](int, int) {
            if (stopMidway && (!merge || merged > 0)) {
                std::cout << "adding" << std::endl;
                for (;;) {
                    pause();
                }
            }
            return true;
        };
        if (merge) {
            velmora::mergeArchive(
                archive, velmora::mergedArchiveLocation(backup),
                {[&merged](const velmora::MergedBackup&, int, int) { ++merged; }, midway, {}});
        } else {
            archive.addBackupFile(backup, midway);
        }
    } catch (const velmora::OperatorFailure& failure) {
        std::cerr << "archive_add_probe: " << failure.what() << '\n';
        return 1;
    }
    return 0;
}
