// rcpreport with the test's fake office in place of the installed one, steered by the
// environment, so that a test can run it as a process and interrupt it.
//   VELMORA_FAKE_OFFICE_LOG         a file that gets "start" and "end" for every office
//   VELMORA_FAKE_OFFICE_NONE        set: no office is installed
//   VELMORA_FAKE_OFFICE_FAIL_SAVING saving fails for a report in which this text was typed
//   VELMORA_FAKE_OFFICE_SAVE_PAUSE  milliseconds every save takes, its file already written
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "cli/rcpreport_process.h"
#include "support/fake_office.h"

namespace {

std::string setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

void logLine(const std::string& line) {
    if (const std::string log = setting("VELMORA_FAKE_OFFICE_LOG"); !log.empty()) {
        std::ofstream(log, std::ios::app | std::ios::binary) << line << '\n';
    }
}

class ScriptedOffice final : public velmora::StepByStepOffice {
  public:
    ScriptedOffice() { logLine("start"); }
    ~ScriptedOffice() override { logLine("end"); }

    std::string saveFolder() const override { return office_.saveFolder(); }
    void openDocument(const std::string& path) override { office_.openDocument(path); }
    void goToBookmark(const std::string& name) override { office_.goToBookmark(name); }
    void typeText(const std::string& text) override {
        typed_ += text + "\n";
        office_.typeText(text);
    }
    void saveFirstDocumentAs(const std::string& path) override {
        const std::string failing = setting("VELMORA_FAKE_OFFICE_FAIL_SAVING");
        log_.saveFails = !failing.empty() && typed_.find(failing) != std::string::npos;
        office_.saveFirstDocumentAs(path);
        const std::string pause = setting("VELMORA_FAKE_OFFICE_SAVE_PAUSE");
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(pause.c_str())));
    }
    void saveFirstDocumentAsPdf(const std::string& path) override {
        office_.saveFirstDocumentAsPdf(path);
    }
    void closeDocuments() override {
        typed_.clear();
        office_.closeDocuments();
    }
    void quit() override { office_.quit(); }
    std::optional<std::uint64_t> residentMemory() const override {
        return office_.residentMemory();
    }

  private:
    velmora::testing::OfficeLog log_;
    velmora::testing::FakeOffice office_{log_};
    std::string typed_;
};

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t* argv[]) {
#else
int main(int argc, char* argv[]) {
#endif
    return velmora::rcpreportProcess(
        argc, argv, []() -> std::unique_ptr<velmora::OfficeAutomation> {
            if (!setting("VELMORA_FAKE_OFFICE_NONE").empty()) {
                throw velmora::OfficeFailure(
                    "没有找到可用的办公软件（Microsoft Word 或 LibreOffice），无法生成试验报告。");
            }
            return std::make_unique<ScriptedOffice>();
        });
}
