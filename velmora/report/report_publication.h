#pragma once

#include <string>
#include <system_error>
#include <vector>

#include "report/files_in_progress.h"

namespace velmora {

// Gives the saved, verified files of one report their names in the report folder: the first of
// name, name-2, name-3, … that is free with every extension, the files in the order of the
// extensions: each file is linked there when it lies on the same file
// system, else copied into an unnamed file (where the file system has none, a file under a
// temporary name of ours) that is flushed and then named, so that a name never shows an
// incomplete file, whatever ends the program; no existing file is ever written over. Temporary
// files that a killed run left are removed before another is made. The folder's entries are
// flushed.
// Returns the names. Paths are UTF-8.
//
// Throws OperatorFailure "磁盘空间不足，试验报告没有保存：<folder>" for a full disk, one naming the
// count of names when every name is taken, and "无法在报告文件夹中写入试验报告：<folder>" for
// any other refusal; none of the report's files is
// left in the folder then. The saved files and those placed are noted in `inProgress` when given,
// each placed file only once it has its name: a name found taken is never noted. The saved files
// are gone once placed.
std::vector<std::string> publishReport(const std::vector<std::string>& savedFiles,
                                       const std::string& folder, const std::string& name,
                                       const std::vector<std::string>& extensions,
                                       FilesInProgress* inProgress = nullptr);

// Whether the system's error tells of a full disk (or a used-up quota).
bool isDiskFull(const std::error_code& error);

// Throws OperatorFailure "磁盘空间不足，试验报告没有保存：<folder>" when the folder's file system
// has less room than an office needs to save a report and its temporary files: an office saving to
// a full disk may spin for long before it gives up.
void requireRoomToSave(const std::string& folder);

}  // namespace velmora
