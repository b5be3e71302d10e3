#pragma once

#include <filesystem>

namespace velmora {

// The fill of one report as a Basic function of the office's own, so that a report costs one
// call through the pipe: FillReport(template URL, bookmark names, texts, report URL, PDF URL or
// empty) loads the template, types each text at its bookmark, saves the report (and its PDF),
// closes it and answers an empty text; or, when it could not, the step that failed ("open",
// "type", "save", "pdf", "close") or "bookmark " and the name of a bookmark the template lacks.
inline constexpr const char* reportFillScript =
    "vnd.sun.star.script:VelmoraReport.ReportFill.FillReport?language=Basic&location=application";

// Writes the fill's library into the profile's application Basic, with the library lists that
// have the office load it, over whatever the profile holds there: a library deleted or damaged
// since is whole again. Throws OfficeFailure when a file cannot be written.
void writeReportFillLibrary(const std::filesystem::path& profile);

}  // namespace velmora
