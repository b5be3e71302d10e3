#pragma once

#include <filesystem>
#include <string>

namespace velmora {

// The LibreOffice user profile of one export, in a folder of its own under the user's cache
// folder and thrown away with the export. It starts as a copy of the profile that an earlier
// export kept, which spares the office its first-start set-up and the restart that follows it.
// Profiles left behind by a program killed during an export go when the next export starts.
class OfficeProfile {
  public:
    // Throws OfficeFailure when the folder cannot be made.
    OfficeProfile(const std::filesystem::path& officeProgram, const std::string& name);
    ~OfficeProfile();

    OfficeProfile(const OfficeProfile&) = delete;
    OfficeProfile& operator=(const OfficeProfile&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Keeps the profile for later exports, unless one is kept already. Call it once the office
    // has ended by itself, when the profile is complete and consistent.
    void keep() const;

  private:
    std::filesystem::path folder_;
    std::filesystem::path kept_;
};

}  // namespace velmora
