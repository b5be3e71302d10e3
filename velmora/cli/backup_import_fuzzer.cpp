// Feeds arbitrary file contents through the import's scan, as the import button would, and
// through rcpdump's whole path: its list and its CSV of the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <vector>

#include "cli/rcpdump.h"
#include "record/backup_import.h"

namespace {

class DiscardingView : public velmora::ImportView {
  public:
    void appendLine(const std::string& line) override { lastLine_ = line; }
    std::string counterText() const override { return counter_; }
    void setCounterText(const std::string& text) override { counter_ = text; }

  private:
    std::string lastLine_;
    std::string counter_ = "0";
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The buffer the import builds: the file's start and one zero byte.
    std::vector<std::uint8_t> buffer(data, data + std::min(size, velmora::readLimit));
    velmora::appendEndOfFileByte(buffer);
    static velmora::RecordTable table;  // kept across inputs, as the window keeps it
    DiscardingView view;
    velmora::scanRecords(buffer, table, view);

    for (const velmora::DumpOptions options :
         {velmora::DumpOptions{false, false}, velmora::DumpOptions{true, true}}) {
        std::ostringstream out;
        std::ostringstream err;
        velmora::dumpRecords(buffer, options, table, out, err);
    }
    return 0;
}
