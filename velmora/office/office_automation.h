#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "system/operator_failure.h"

namespace velmora {

// A failure of the word processor, worded for the operator. A kind of its own: a run of reports
// starts its office again after one.
class OfficeFailure : public OperatorFailure {
  public:
    using OperatorFailure::OperatorFailure;
};

// One word-processor instance, started when it is created and alive for one export or for a
// run of several. Texts and
// paths are UTF-8. Every operation throws OfficeFailure when it cannot be done; destroying the
// object always ends the instance, whether quit() ran or not.
class OfficeAutomation {
  public:
    virtual ~OfficeAutomation() = default;

    // A folder of this instance's own, private to the user, where its documents are saved
    // before they are given their names: the word processor's own files (temporary copies,
    // locks) never reach the report folder. It goes with the instance.
    virtual std::string saveFolder() const = 0;
    // Opens a document; it becomes the active one.
    virtual void openDocument(const std::string& path) = 0;
    // Puts the selection at the named bookmark of the active document.
    virtual void goToBookmark(const std::string& name) = 0;
    // Types text at the selection, replacing what the selection holds.
    virtual void typeText(const std::string& text) = 0;
    // Saves the first open document as a new Word 97 file.
    virtual void saveFirstDocumentAs(const std::string& path) = 0;
    // Writes the first open document as a PDF file, through the word processor's own export.
    virtual void saveFirstDocumentAsPdf(const std::string& path) = 0;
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
