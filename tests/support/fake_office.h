#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "office/step_by_step_office.h"
#include "support/scratch_folder.h"

namespace velmora::testing {

// The script of a fake word processor and what it was asked, kept by the test so that it
// outlives the office.
struct OfficeLog {
    std::string missingBookmark;  // goToBookmark fails for this name
    bool saveFails = false;
    std::size_t savedBytesLimit = SIZE_MAX;  // the save stops there, as on a full disk
    bool quitFails = false;
    std::function<void()> whileTyping;  // runs inside every typeText
    // The office's memory grows by this much with every save; it cannot be told when empty.
    std::optional<std::uint64_t> memoryPerSave;

    // "open PATH", "goto NAME", "type TEXT", "save PATH", "pdf PATH", "close", "quit"
    std::vector<std::string> calls;
    std::string saveFolder;  // the last office's
    int started = 0;
    int ended = 0;
};

// A word processor that saves a copy of the opened document with the typed texts after it, one
// per line: the bookmarks of a Word template survive, and the texts can be found.
class FakeOffice final : public StepByStepOffice {
  public:
    explicit FakeOffice(OfficeLog& log) : log_(log) {
        ++log_.started;
        log_.saveFolder = saveFolder();
    }
    ~FakeOffice() override { ++log_.ended; }

    std::string saveFolder() const override { return saveFolder_.path().string(); }

    void openDocument(const std::string& path) override {
        log_.calls.push_back("open " + path);
        std::ifstream file(path, std::ios::binary);
        document_.assign(std::istreambuf_iterator<char>(file), {});
    }

    void goToBookmark(const std::string& name) override {
        log_.calls.push_back("goto " + name);
        if (name == log_.missingBookmark) {
            throw OfficeFailure("报告模板中缺少书签 " + name + "。");
        }
    }

    void typeText(const std::string& text) override {
        log_.calls.push_back("type " + text);
        typed_ += text + "\n";
        if (log_.whileTyping) {
            log_.whileTyping();
        }
    }

    void saveFirstDocumentAs(const std::string& path) override {
        log_.calls.push_back("save " + path);
        if (log_.saveFails) {
            throw OfficeFailure("无法保存试验报告：" + path);
        }
        const std::string saved = document_ + typed_;
        std::ofstream(path, std::ios::binary) << saved.substr(0, log_.savedBytesLimit);
        ++saves_;
    }

    // A stand-in with a PDF file's first and last lines around the typed texts.
    void saveFirstDocumentAsPdf(const std::string& path) override {
        log_.calls.push_back("pdf " + path);
        std::ofstream(path, std::ios::binary) << "%PDF-1.4\n" << typed_ << "%%EOF\n";
    }

    void closeDocuments() override {
        log_.calls.push_back("close");
        typed_.clear();
    }

    void quit() override {
        log_.calls.push_back("quit");
        if (log_.quitFails) {
            throw OfficeFailure("无法关闭 Microsoft Word。");
        }
    }

    std::optional<std::uint64_t> residentMemory() const override {
        if (!log_.memoryPerSave) {
            return std::nullopt;
        }
        constexpr std::uint64_t atStart = std::uint64_t{100} << 20;
        return atStart + saves_ * *log_.memoryPerSave;
    }

  private:
    OfficeLog& log_;
    ScratchFolder saveFolder_;
    std::string document_;
    std::string typed_;
    std::uint64_t saves_ = 0;
};

inline OfficeStarter fakeOffice(OfficeLog& log) {
    return [&log] { return std::make_unique<FakeOffice>(log); };
}

// For windows whose test never gets as far as a word processor.
inline std::unique_ptr<OfficeAutomation> noOffice() {
    throw OfficeFailure("no office in this test");
}

}  // namespace velmora::testing
