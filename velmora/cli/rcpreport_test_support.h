#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "record/record_encoder.h"
#include "support/file_content.h"
#include "support/program_copy.h"
#include "support/scratch_folder.h"
#include "support/started_program.h"

namespace velmora::testing {

namespace fs = std::filesystem;

inline std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Three tests: the first and the third share date, time and number.
inline std::vector<RecordFields> threeTests() {
    std::vector<RecordFields> records(3);
    records[1].numberPart2 = 346;
    records[1].hour = 14;
    return records;
}

inline constexpr const char* firstName = "20110704-093015-012-345";
inline constexpr const char* secondName = "20110704-143015-012-346";

// A program folder holding rcpreport (the fake office's) and the template, a backup file and an
// output folder, all in a scratch folder.
class Rcpreport : public ::testing::Test {
  protected:
    Rcpreport() {
        fs::create_directories(programFolder());
        copyProgram(RCPREPORT_FAKE_OFFICE, program());
        fs::copy_file(REPORT_TEMPLATE, programFolder() / "bg.doc");
        fs::create_directories(officeTemp());
        writeBackup(threeTests());
    }

    // The program under rcpreport's own name, with the fake office's extension (".exe").
    fs::path program() const {
        return scratch.path() / "program" /
               ("rcpreport" + fs::path(RCPREPORT_FAKE_OFFICE).extension().string());
    }
    fs::path programFolder() const { return program().parent_path(); }
    fs::path backup() const { return scratch.path() / "day.rcp"; }
    fs::path reports() const { return scratch.path() / "reports"; }
    fs::path officeLog() const { return scratch.path() / "office.log"; }
    // The run's temporary folder, where the fake office makes its own folder to save into.
    fs::path officeTemp() const { return scratch.path() / "tmp"; }

    // The files the fake office has saved and that are still in its folder.
    std::vector<std::string> savedByTheOffice() const {
        std::vector<std::string> names;
        for (const auto& folder : fs::directory_iterator(officeTemp())) {
            for (const std::string& name : filesIn(folder.path())) {
                names.push_back(name);
            }
        }
        return names;
    }

    // Waits until the run saves the report after one it has listed as written.
    void awaitSaveAfter(const fs::path& finished) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while ((out().find(finished.string() + "\n") == std::string::npos ||
                savedByTheOffice().empty()) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    void writeBackup(const std::vector<RecordFields>& records) {
        const auto bytes = backupFileBytes(records);
        std::ofstream(backup(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    // Starts the program with its output going to files.
    std::unique_ptr<StartedProgram> start(
        const std::vector<std::string>& args,
        std::map<std::string, std::string> environment = {}) const {
        environment.emplace("VELMORA_FAKE_OFFICE_LOG", officeLog().string());
        return std::make_unique<StartedProgram>(program(), args, environment, officeTemp(),
                                                stdoutFile, scratch.path() / "stderr");
    }

    int run(const std::vector<std::string>& args,
            const std::map<std::string, std::string>& environment = {}) const {
        return start(args, environment)->exitStatus(std::chrono::seconds(60));
    }

    std::string out() const { return contentOf(stdoutFile); }
    std::string err() const { return contentOf(scratch.path() / "stderr"); }
    std::string officeSessions() const { return contentOf(officeLog()); }

    ScratchFolder scratch;
    fs::path stdoutFile = scratch.path() / "stdout";
};

}  // namespace velmora::testing
