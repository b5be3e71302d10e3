// The import command into the real list widget, with 3200 records, and the resident memory
// once they are listed. Runs on whatever platform QT_QPA_PLATFORM names (offscreen here).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <fstream>
#include <string>

#include "manager/main_window.h"
#include "record/record_encoder.h"
#include "support/fake_office.h"
#include "support/scripted_toolkit.h"
#include "widgets/font_substitutes.h"

namespace {

// Writes `count` empty records with only their number parts set into full.rcp in `folder` and
// returns its path; record 1234, for example, gets parts 12 and 234, because part 1 is i / 100 and
// part 2 is i % 1000.
QString writeBackupFile(const QTemporaryDir& folder, int count) {
    std::vector<velmora::RecordFields> records(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        records[i].numberPart1 = static_cast<std::uint16_t>(i / 100);
        records[i].numberPart2 = static_cast<std::uint16_t>(i % 1000);
    }
    const auto bytes = velmora::backupFileBytes(records);
    QFile file(folder.filePath(QStringLiteral("full.rcp")));
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    return file.fileName();
}

// Reads the VmRSS entry of /proc/self/status, which is in kilobytes, and returns it in megabytes,
// so 51200 kB gives 50. Any other key has the rest of its line skipped. Where the file or the
// entry is missing, it returns 0.
double residentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024;
        }
        status.ignore(1 << 16, '\n');
    }
    return 0;
}

// The file is written and the window is shown and exposed before the timed loop, so each iteration
// measures only the import, and the repaint when `paintAfterwards` is set.
void importCommand(benchmark::State& state, bool paintAfterwards) {
    QTemporaryDir folder;
    const QString file = writeBackupFile(folder, 3200);
    velmora::testing::ScriptedToolkit toolkit;
    velmora::MainWindow window(toolkit, velmora::testing::noOffice);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was never shown");
        return;
    }
    for (auto _ : state) {
        // Each import takes one queued file choice, so the same file is queued again for every
        // iteration.
        toolkit.fileChoices.push_back(file);
        window.importBackup();
        if (paintAfterwards) {
            // repaint() paints straight away rather than scheduling a paint, so the newly filled
            // list is drawn inside the timed iteration.
            window.repaint();
        }
    }
    auto* list = window.findChild<QListWidget*>(QStringLiteral("List1"));
    // Counted after the last import; each import starts the list over, so 3200 lines means the
    // final import listed every record.
    if (list->count() != 3200) {
        state.SkipWithError("not all 3200 records were listed");
    }
    state.counters["resident_MB"] = residentMegabytes();
}

void BM_ImportCommand3200(benchmark::State& state) {
    importCommand(state, false);
}
BENCHMARK(BM_ImportCommand3200)->Unit(benchmark::kMillisecond);

void BM_ImportCommand3200AndRepaint(benchmark::State& state) {
    importCommand(state, true);
}
BENCHMARK(BM_ImportCommand3200AndRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char* argv[]) {
    // The application object has to exist before any widget, and the font substitutes have to be
    // registered before the window is built.
    QApplication app(argc, argv);
    velmora::registerFontSubstitutes();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
