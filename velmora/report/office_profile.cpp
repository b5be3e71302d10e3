#include "office_profile.h"

#include <fstream>
#include <iterator>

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
    fs::create_directories(profile / "user");
    std::ofstream(profile / "user" / "registrymodifications.xcu")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
           "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
           "<item oor:path=\"/org.openoffice.Setup/Product\"><prop oor:name=\"ooSetupLastVersion\" "
           "oor:op=\"fuse\"><value>"
        << version << "</value></prop></item>\n</oor:items>\n";
}

}  // namespace

OfficeProfile::OfficeProfile(const fs::path& officeProgram, const std::string& name) {
    const fs::path cache = userCacheFolder() / "velmora";
    const std::string version = officeVersion(officeProgram);
    folder_ = cache / name;
    kept_ = cache / ("libreoffice-" + (version.empty() ? std::string("profile") : version));
    std::error_code error;
    if (fs::is_directory(kept_)) {
        fs::copy(kept_, folder_, fs::copy_options::recursive, error);
    }
    if (error || !fs::is_directory(folder_)) {
        fs::remove_all(folder_, error);
        fs::create_directories(folder_);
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
    if (fs::exists(kept_)) {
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
