// The import's record limit, fuzzed on its own: 3198 sound records, then the fuzzer's bytes, so
// that every input decides the records around the 3200th and what follows them. Small inputs
// through the scan are fuzzed by backup_import_fuzzer, far faster.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "record/backup_import.h"
#include "record/record_encoder.h"

namespace {

class CountingView final : public velmora::ImportView {
  public:
    void appendLine(const std::string&) override { ++lines; }
    std::string counterText() const override { return counter_; }
    void setCounterText(const std::string& text) override { counter_ = text; }

    std::size_t lines = 0;

  private:
    std::string counter_ = "0";
};

constexpr std::size_t soundRecords = velmora::maxRecords - 2;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> prefix =
        velmora::backupFileBytes(std::vector<velmora::RecordFields>(soundRecords));
    std::vector<std::uint8_t> buffer = prefix;
    buffer.insert(buffer.end(), data, data + std::min(size, velmora::readLimit - prefix.size()));
    velmora::appendEndOfFileByte(buffer);
    static velmora::RecordTable table;
    CountingView view;
    const velmora::ScanOutcome outcome = velmora::scanRecords(buffer, table, view);
    // Never more than the limit, every listed record has its line, and only a scan that reached
    // the limit can have left records out.
    if (outcome.listed < soundRecords || outcome.listed > velmora::maxRecords ||
        view.lines != outcome.listed ||
        (outcome.end == velmora::ScanOutcome::End::recordLimit) !=
            (outcome.listed == velmora::maxRecords) ||
        (outcome.moreRecordsIgnored && outcome.end != velmora::ScanOutcome::End::recordLimit)) {
        __builtin_trap();
    }
    return 0;
}
