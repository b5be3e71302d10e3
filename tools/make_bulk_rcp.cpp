// Writes many full backup files for the archive's benchmarks, in the manner of make_demo_rcp:
// COUNT files of 3200 tests each, the tests of bulk_tests.h.
//
//   make_bulk_rcp FOLDER COUNT [FIRST]
//
// writes FOLDER/backup-FIRST.rcp ... (FIRST defaults to 1); file k holds tests 3200·(k−1) to
// 3200·k − 1, so files of the same number hold the same tests.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "record/record_encoder.h"
#include "tools/bulk_tests.h"

using velmora::RecordFields;
namespace bulk = velmora::bulk;

int main(int argc, char* argv[]) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: make_bulk_rcp FOLDER COUNT [FIRST]\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int count = std::atoi(argv[2]);
    const int first = argc == 4 ? std::atoi(argv[3]) : 1;
    std::filesystem::create_directories(folder);
    for (int file = first; file < first + count; ++file) {
        std::vector<RecordFields> records;
        records.reserve(bulk::recordsPerFile);
        for (int i = 0; i < bulk::recordsPerFile; ++i) {
            records.push_back(bulk::test(static_cast<long>(file - 1) * bulk::recordsPerFile + i));
        }
        const auto bytes = velmora::backupFileBytes(records);
        std::ofstream out(folder / ("backup-" + std::to_string(file) + ".rcp"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            return 1;
        }
    }
    return 0;
}
