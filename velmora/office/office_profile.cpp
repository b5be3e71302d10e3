#include "office_profile.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include "office_automation.h"
#include "office_process.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The office's version ("7.4"), as its installed settings give it; empty when not found.
std::string officeVersion(const fs::path& officeProgram) {
    std::ifstream settings(officeProgram.parent_path().parent_path() / "share" / "registry" /
                           "main.xcd");
    const std::string text{std::istreambuf_iterator<char>(settings), {}};
    const auto property = text.find("<prop oor:name=\"ooSetupVersion\">");
    const auto start = text.find("<value>", property);
    const auto end = text.find("</value>", start);
    if (property == std::string::npos || start == std::string::npos || end == std::string::npos) {
        return {};
    }
    return text.substr(start + 7, end - start - 7);
}

// Without a record of the version it last ran, the office takes every start for the first one
// after an upgrade and runs its graphics self-tests: seconds of drawing that an export never
// shows. Telling it that it has run this version before skips them.
void markVersionAsRun(const fs::path& profile, const std::string& version) {
    std::error_code error;
    fs::create_directories(profile / "user", error);
    std::ofstream(profile / "user" / "registrymodifications.xcu")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
           "oor:op=\"fuse\"><value>"
        << version << "</value></prop></item>\n</oor:items>\n";
}

// The profiles of exports that never finished, because the program was killed during them: no
// export takes anywhere near a day. The kept profile stays whatever its age.
void removeAbandonedProfiles(const fs::path& cache, const fs::path& kept) {
    const auto abandoned = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::error_code error;
    for (fs::directory_iterator entry(cache, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        if (entry->path() != kept && fs::last_write_time(entry->path(), ignored) < abandoned) {
            fs::remove_all(entry->path(), ignored);
        }
    }
}

}  // namespace

OfficeProfile::OfficeProfile(const fs::path& officeProgram, const std::string& name) {
    const fs::path cache = userCacheFolder() / "velmora";
    const std::string version = officeVersion(officeProgram);
    folder_ = cache / name;
    kept_ = cache / ("libreoffice-" + (version.empty() ? std::string("profile") : version));
    removeAbandonedProfiles(cache, kept_);
    std::error_code error;
    if (fs::is_directory(kept_, error)) {
        fs::copy(kept_, folder_, fs::copy_options::recursive, error);
    }
    if (error || !fs::is_directory(folder_, error)) {
        fs::remove_all(folder_, error);
        fs::create_directories(folder_, error);
        if (error) {
            throw OfficeFailure("无法建立办公软件的配置文件夹：" + folder_.string());
        }
        if (!version.empty()) {
            markVersionAsRun(folder_, version);
        }
    }
}

OfficeProfile::~OfficeProfile() {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

void OfficeProfile::keep() const {
    std::error_code error;
    if (fs::exists(kept_, error) || error) {
        return;
    }
    // Copied under a name of its own first, so that other exports never see half a profile.
    const fs::path copy = kept_.string() + "." + folder_.filename().string();
    fs::copy(folder_, copy, fs::copy_options::recursive, error);
    if (!error) {
        fs::rename(copy, kept_, error);
    }
    if (error) {
        fs::remove_all(copy, error);
    }
}

}  // namespace velmora
