#pragma once

#include <string>
#include <vector>

namespace velmora {

// Creates an empty file, only when no file of that name exists yet; 0 or the error number. The
// path is UTF-8.
int createNewFile(const std::string& path);

// Claims the first free name among name, name-2, name-3, … in the folder: for each extension an
// empty file is created new, and a name counts as free only when all of them could be. So a
// report never replaces an earlier one, whoever wrote it. The paths come in the order of the
// extensions. Throws ReportFailure when no name is free or a file cannot be made.
std::vector<std::string> claimNewFiles(const std::string& folder, const std::string& name,
                                       const std::vector<std::string>& extensions);

}  // namespace velmora
