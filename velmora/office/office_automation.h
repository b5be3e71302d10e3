#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "system/operator_failure.h"

namespace velmora {

// A failure of the word processor, worded for the operator. A kind of its own: a run of reports
// starts its office again after one.
class OfficeFailure : public OperatorFailure {
  public:
    using OperatorFailure::OperatorFailure;
};

// A text to be typed at a bookmark of a template.
struct BookmarkText {
    std::string bookmark;
    std::string text;
};

// One word-processor instance, started when it is created and alive for one export or for a
// run of several. Texts and paths are UTF-8. Every operation throws OfficeFailure when it cannot
// be done; destroying the object always ends the instance, whether quit() ran or not.
class OfficeAutomation {
  public:
    virtual ~OfficeAutomation() = default;

    // A folder of this instance's own, private to the user, where its documents are saved
    // before they are given their names: the word processor's own files (temporary copies,
    // locks) never reach the report folder. It goes with the instance.
    virtual std::string saveFolder() const = 0;
    // Opens the template, types the texts at their bookmarks in the order given (each over what
    // its bookmark holds) and saves the result as a new Word 97 file, and as a PDF file too
    // when a PDF path is given. The template file stays as it is; the filled document may stay
    // open until closeDocuments().
    virtual void fillTemplate(const std::string& templatePath,
                              const std::vector<BookmarkText>& texts, const std::string& wordPath,
                              const std::string& pdfPath) = 0;
    // Closes every open document without saving it, so that the next report starts from the
    // template as it lies on disk.
    virtual void closeDocuments() = 0;
    // Ends the instance without a question.
    virtual void quit() = 0;
    // The memory the instance holds in the machine's RAM now, in bytes; nothing where it cannot
    // be told. A word processor driven from outside may keep some of every document it loaded.
    virtual std::optional<std::uint64_t> residentMemory() const = 0;
};

// Starts the word processor of one export or run; throws OfficeFailure when none can be started.
using OfficeStarter = std::function<std::unique_ptr<OfficeAutomation>()>;

}  // namespace velmora
