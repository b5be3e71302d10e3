#include "office/libreoffice/office_profile.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "office/libreoffice/office_process.h"
#include "office/libreoffice/office_profile_rules.h"
#include "office/office_automation.h"
#include "system/utf8_path.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The latest three starts and enough before them to tell a usual one.
constexpr std::size_t startTimesKept = 8;
// Less room than this on the profile's disk, and no office is started; a failing office is taken
// for the disk's victim.
constexpr std::uintmax_t roomForTheOffice = std::uintmax_t{8} << 20;
// The office names its pipes so; a record of pipes is never trusted to remove anything else.
constexpr std::string_view pipePrefix = "OSL_PIPE_";

// The office's version ("7.4"), as its installed settings give it; empty when not found.
std::string officeVersion(const fs::path& officeProgram) {
    const fs::path file =
        officeProgram.parent_path().parent_path() / "share" / "registry" / "main.xcd";
    // Some 2 MB, read in one go: read character by character it would cost every export a
    // good part of its own start.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    std::string text(error ? 0 : static_cast<std::size_t>(size), '\0');
    std::ifstream(file, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto property = text.find("<prop oor:name=\"ooSetupVersion\">");
    const auto start = text.find("<value>", property);
    const auto end = text.find("</value>", start);
    if (property == std::string::npos || start == std::string::npos || end == std::string::npos) {
        return {};
    }
    return text.substr(start + 7, end - start - 7);
}

// One setting of the office's user profile.
struct Setting {
    const char* path;
    const char* name;
    const char* value;
};

// What an export's office must do whatever the profile it starts from says: lock files would be
// left behind by an office that is killed, and links are never brought up to date. (Templates
// with external content are refused before any office starts.) Its cache of laid-out text is
// kept small: each entry holds on to the fonts of the document it was laid out for, long after
// that document is closed, so at its usual 20 MB an office writing report after report grew by
// some 0.2 MB a report; at 100 KB it stays where it started, no slower.
constexpr Setting exportSettings[] = {
    {"/org.openoffice.Office.Common/Misc", "UseLocking", "false"},
    {"/org.openoffice.Office.Common/Misc", "UseDocumentOOoLockFile", "false"},
    {"/org.openoffice.Office.Common/Misc", "UseDocumentSystemFileLocking", "false"},
    {"/org.openoffice.Office.Writer/Content/Update", "Link", "2"},  // never
    {"/org.openoffice.Office.Common/Cache/Font", "GlyphsCacheSize", "100000"},
};

std::string settingItem(const std::string& path, const std::string& name,
                        const std::string& value) {
    return "<item oor:path=\"" + path + "\"><prop oor:name=\"" + name +
           "\" oor:op=\"fuse\"><value>" + value + "</value></prop></item>\n";
}

// Puts the export's settings into the profile's record of settings, keeping what the office wrote
// there before. Without a record of the version it last ran, the office takes every start for
// the first one after an upgrade and runs its graphics self-tests: seconds of drawing that an
// export never shows; telling it that it has run this version before skips them.
void writeExportSettings(const fs::path& profile, const std::string& version) {
    const fs::path file = profile / "user" / "registrymodifications.xcu";
    std::string text;
    {
        std::ifstream in(file);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::string end = "</oor:items>";
    if (text.find(end) == std::string::npos) {
        text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
            "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n" +
            end + "\n";
    }
    std::string missing;
    const auto add = [&](const std::string& path, const std::string& name,
                         const std::string& value) {
        const std::string item = settingItem(path, name, value);
        // The item as the office writes it back, up to the value.
        if (text.find(item.substr(0, item.find("<value>"))) == std::string::npos) {
            missing += item;
        }
    };
    if (!version.empty()) {
        add("/org.openoffice.Setup/Product", "ooSetupLastVersion", version);
    }
    for (const Setting& setting : exportSettings) {
        add(setting.path, setting.name, setting.value);
    }
    if (missing.empty()) {
        return;
    }
    text.insert(text.rfind(end), missing);
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    std::ofstream(file, std::ios::trunc) << text;
}

std::vector<std::string> linesOf(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Replaces the file as a whole, so that no reader ever sees half of it: written under the
// draft's name first, then renamed.
void replaceFile(const fs::path& file, const fs::path& draft,
                 const std::vector<std::string>& lines) {
    {
        std::ofstream out(draft, std::ios::trunc);
        for (const std::string& line : lines) {
            out << line << '\n';
        }
    }
    std::error_code error;
    fs::rename(draft, file, error);
    if (error) {
        fs::remove(draft, error);
    }
}

bool isOfficePipe(const fs::path& file) {
    std::error_code ignored;
    return file.filename().string().starts_with(pipePrefix) && fs::is_socket(file, ignored);
}

// The recorded pipes of an export's office, and its pipes of the names noted before it started,
// which it may have opened just before it was killed, too late to be recorded.
void removeOfficePipes(const fs::path& exportFolder) {
    std::vector<fs::path> places = officePipeFolders();
    for (const std::string& line : linesOf(exportFolder / "pipes")) {
        const fs::path pipe(line);
        std::error_code ignored;
        if (pipe.is_absolute() && isOfficePipe(pipe)) {
            fs::remove(pipe, ignored);
            if (std::find(places.begin(), places.end(), pipe.parent_path()) == places.end()) {
                places.push_back(pipe.parent_path());
            }
        }
    }
    for (const std::string& name : linesOf(exportFolder / "pipe-names")) {
        for (const fs::path& pipe : officePipeFiles(name, places)) {
            std::error_code ignored;
            if (isOfficePipe(pipe)) {
                fs::remove(pipe, ignored);
            }
        }
    }
}

void removeExportFolder(const fs::path& folder) {
    removeOfficePipes(folder);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
}

// What exports that have ended left behind goes at once: an export's folder whose lock nothing
// holds, and the files named after it. Anything else but what this export uses, such as the
// profile an earlier version of the office kept, the folder of an earlier version of this
// program or an export's folder that never got its lock file, goes once it has not changed for
// a day.
void removeLeftovers(const fs::path& cache, const std::vector<fs::path>& inUse) {
    const auto aDayAgo = fs::file_time_type::clock::now() - std::chrono::hours(24);
    std::error_code error;
    for (fs::directory_iterator entry(cache, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code ignored;
        const bool old = fs::last_write_time(entry->path(), ignored) < aDayAgo;
        if (const auto owner = exportOfEntry(entry->path().filename().string())) {
            const fs::path ownerFolder = cache / *owner;
            if (const auto ended = FolderLock::take(ownerFolder, false)) {
                if (entry->path() == ownerFolder) {
                    removeExportFolder(ownerFolder);
                } else {
                    fs::remove_all(entry->path(), ignored);
                }
            } else if (!fs::exists(ownerFolder / "lock", ignored) &&
                       (entry->path() != ownerFolder || old)) {
                // A draft whose export has gone, or a folder of an export killed at its birth.
                removeExportFolder(entry->path());
            }
        } else if (std::find(inUse.begin(), inUse.end(), entry->path()) == inUse.end() && old) {
            fs::remove_all(entry->path(), ignored);
        }
    }
}

// A folder of the profile's path that an export makes or uses again must be a folder of this user
// that no one else may write, and so must what a link to it is: another user's folder, or one that
// others could write into, could hold a profile of theirs whose start-up runs their code as this
// user (as root, for root). Such a folder is refused with its name, never put right: what it holds
// cannot be trusted any more.
void requireOwnFolder(const fs::path& folder) {
#ifndef _WIN32
    struct stat link {};
    struct stat info {};
    if (::lstat(folder.c_str(), &link) != 0 || ::stat(folder.c_str(), &info) != 0 ||
        !S_ISDIR(info.st_mode)) {
        throw OfficeFailure("无法建立办公软件的配置文件夹：" + utf8Path(folder));
    }
    if (link.st_uid != ::geteuid() || info.st_uid != ::geteuid()) {
        throw OfficeFailure("办公软件的配置文件夹属于另一个用户，不使用它（请删去它，或让 "
                            "XDG_CACHE_HOME 指向只属于自己的文件夹）：" +
                            utf8Path(folder));
    }
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        throw OfficeFailure("办公软件的配置文件夹可以被其他用户写入，不使用它（请删去它）：" +
                            utf8Path(folder));
    }
#else
    (void)folder;
#endif
}

// Makes a folder for this user alone; false when there was one already, or it could not be made.
bool makeOwnFolder(const fs::path& folder) {
#ifndef _WIN32
    return ::mkdir(folder.c_str(), 0700) == 0;
#else
    std::error_code error;
    return fs::create_directory(folder, error);
#endif
}

// The folder of the exports, made for this user alone when missing, else checked. No other user
// is to learn the names inside, which tell where the office's pipes lie.
void prepareCacheFolder(const fs::path& cache) {
    std::error_code error;
    fs::create_directories(cache.parent_path(), error);
    makeOwnFolder(cache);
    requireOwnFolder(cache);
    fs::permissions(cache, fs::perms::owner_all, error);
}

// A folder of the export's own under a new name, locked for the export's life. A cleanup by
// another program may take a folder in the moment between its making and its locking; another
// name is taken then.
std::pair<fs::path, FolderLock> newLockedFolder(const fs::path& cache) {
    std::error_code error;
    for (int attempt = 0; attempt < 5; ++attempt) {
        const fs::path folder = cache / newExportName();
        if (!makeOwnFolder(folder)) {
            continue;
        }
        fs::permissions(folder, fs::perms::owner_all, error);
        requireOwnFolder(folder);
        if (auto lock = FolderLock::take(folder, true); lock && lock->stillInPlace()) {
            return {folder, std::move(*lock)};
        }
    }
    throw OfficeFailure("无法建立办公软件的配置文件夹：" + cache.string());
}

}  // namespace

OfficeProfile::OfficeProfile(const fs::path& officeProgram) {
    // Without room the office fails to start, or spins on a save it cannot finish; told before
    // it starts, naming the folder the user knows rather than the export's own.
    std::error_code full;
    if (const fs::space_info space = fs::space(userCacheFolder(), full);
        !full && space.available < roomForTheOffice) {
        throw OfficeFailure("磁盘空间不足，试验报告没有保存：" + utf8Path(userCacheFolder()));
    }
    const fs::path cache = userCacheFolder() / "velmora";
    const std::string version = officeVersion(officeProgram);
    kept_ = cache / ("libreoffice-" + (version.empty() ? std::string("profile") : version));
    startTimes_ = kept_.string() + ".starts";
    prepareCacheFolder(cache);
    if (std::error_code missing; fs::is_directory(kept_, missing)) {
        requireOwnFolder(kept_);
    }
    removeLeftovers(cache, {kept_, startTimes_});
    auto [ownFolder, lock] = newLockedFolder(cache);
    exportFolder_ = ownFolder;
    lock_.emplace(std::move(lock));
    name_ = exportFolder_.filename().string();
    pipeName_ = newPipeName();
    notePipeName(pipeName_);

    std::error_code error;
    fs::create_directories(exportFolder_ / "temp", error);
    fs::create_directories(saveFolder(), error);
    if (error) {
        throw OfficeFailure("无法建立办公软件的配置文件夹：" + exportFolder_.string());
    }
    if (fs::is_directory(kept_, error)) {
        fs::copy(kept_, folder(), fs::copy_options::recursive, error);
        fromKeptProfile_ = !error && fs::is_directory(folder(), error);
    }
    if (!fromKeptProfile_) {
        fs::remove_all(folder(), error);
        fs::create_directories(folder(), error);
        if (error) {
            throw OfficeFailure("无法建立办公软件的配置文件夹：" + exportFolder_.string());
        }
    }
    writeExportSettings(folder(), version);
}

OfficeProfile::~OfficeProfile() {
    if (fromKeptProfile_ && officeFailed_ && !startWasSuspect_) {
        discardKeptProfile();
    }
    removeExportFolder(exportFolder_);
}

std::vector<std::pair<std::string, std::string>> OfficeProfile::environment() const {
    const std::string temp = utf8Path(exportFolder_ / "temp");
#ifdef _WIN32
    return {{"TMP", temp}, {"TEMP", temp}};
#else
    return {{"TMPDIR", temp}};
#endif
}

void OfficeProfile::notePipeName(const std::string& name) {
    pipeNames_.push_back(name);
    replaceFile(exportFolder_ / "pipe-names", exportFolder_ / "pipe-names.draft", pipeNames_);
}

void OfficeProfile::recordPipes(const std::vector<fs::path>& pipes) {
    bool added = false;
    for (const fs::path& pipe : pipes) {
        if (std::find(pipes_.begin(), pipes_.end(), pipe) == pipes_.end()) {
            pipes_.push_back(pipe);
            added = true;
        }
    }
    if (added) {
        std::vector<std::string> lines;
        std::transform(pipes_.begin(), pipes_.end(), std::back_inserter(lines),
                       [](const fs::path& pipe) { return pipe.string(); });
        replaceFile(exportFolder_ / "pipes", exportFolder_ / "pipes.draft", lines);
    }
}

void OfficeProfile::started(std::chrono::milliseconds startTime) {
    // A new profile's start sets it up and says nothing of how long a kept one takes.
    if (!fromKeptProfile_) {
        return;
    }
    std::vector<std::string> lines = linesOf(startTimes_);
    lines.push_back(std::to_string(startTime.count()));
    if (lines.size() > startTimesKept) {
        lines.erase(lines.begin(), lines.end() - static_cast<long>(startTimesKept));
    }
    std::vector<std::chrono::milliseconds> starts;
    for (const std::string& line : lines) {
        starts.emplace_back(std::atoll(line.c_str()));
    }
    if (profileLooksDamaged(starts)) {
        startWasSuspect_ = true;
        discardKeptProfile();
        // The next profile's starts are its own; on a machine that has become slower, they are
        // the new usual ones.
        lines.clear();
    }
    replaceFile(startTimes_, exportFolder_.string() + ".starts", lines);
}

void OfficeProfile::officeFailed() {
    // An office that cannot write its files fails whatever its profile.
    std::error_code error;
    const fs::space_info space = fs::space(exportFolder_, error);
    if (error || space.available >= roomForTheOffice) {
        officeFailed_ = true;
    }
}

void OfficeProfile::keep() {
    std::error_code error;
    if (startWasSuspect_ || fs::exists(kept_, error) || error) {
        return;
    }
    // Copied under a name of its own first, so that other exports never see half a profile.
    const fs::path copy = exportFolder_.string() + ".keeping";
    fs::copy(folder(), copy, fs::copy_options::recursive, error);
    if (!error) {
        fs::rename(copy, kept_, error);
    }
    if (error) {
        fs::remove_all(copy, error);
    }
}

void OfficeProfile::discardKeptProfile() const {
    // Moved into this export's folder at once, so that no later export copies it, and removed
    // with the folder.
    std::error_code error;
    fs::rename(kept_, exportFolder_ / "discarded", error);
}

}  // namespace velmora
