// Decoding a full backup file: the scan alone, and the whole import from the file system.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "record/backup_import.h"
#include "record/record_encoder.h"

namespace {

using namespace velmora;

// Sums the lengths of the lines it receives, so each appended line is touched, and keeps the
// counter text as the import sets it.
class CountingView : public ImportView {
  public:
    void appendLine(const std::string& line) override { bytes_ += line.size(); }
    std::string counterText() const override { return counter_; }
    void setCounterText(const std::string& text) override { counter_ = text; }

  private:
    std::size_t bytes_ = 0;
    std::string counter_ = "0";
};

// numberPart2 stays below 1000, so the three-digit zero-fill never fails; outcome cycles through
// codes 0, 1 and 2; frequency 3000 + i stays within 16 bits.
std::vector<std::uint8_t> fullFile() {
    std::vector<RecordFields> records(maxRecords);
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].numberPart2 = static_cast<std::uint16_t>(i % 1000);
        records[i].frequency = static_cast<std::uint16_t>(3000 + i);
        records[i].outcome = static_cast<std::uint8_t>(i % 3);
    }
    return backupFileBytes(records);
}

void ScanFullFile(benchmark::State& state) {
    auto bytes = fullFile();
    appendEndOfFileByte(bytes);
    // The table outlives the loop, so every iteration after the first overwrites rows that already
    // hold texts of the same lengths.
    RecordTable table;
    for (auto _ : state) {
        // A fresh view each iteration starts its counter again at "0".
        CountingView view;
        benchmark::DoNotOptimize(scanRecords(bytes, table, view));
    }
}
BENCHMARK(ScanFullFile)->Unit(benchmark::kMicrosecond);

void ImportFullFile(benchmark::State& state) {
    const auto bytes = fullFile();
    // The process id keeps benchmark runs started side by side from sharing one file.
    const auto file = std::filesystem::temp_directory_path() /
                      ("velmora-bench-" + std::to_string(::getpid()) + ".rcp");
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    RecordTable table;
    for (auto _ : state) {
        CountingView view;
        importBackupFile(file, table, view);
    }
    // Removed only after all iterations, since each iteration reads the same file.
    std::filesystem::remove(file);
}
BENCHMARK(ImportFullFile)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
