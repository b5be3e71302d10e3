#pragma once

#include <string>
#include <vector>

#include "office/office_automation.h"

namespace velmora {

// A word processor driven one call at a time, as Word's automation is: a fill is the steps a
// person at the keyboard would take, each a call of its own.
class StepByStepOffice : public OfficeAutomation {
  public:
    void fillTemplate(const std::string& templatePath, const std::vector<BookmarkText>& texts,
                      const std::string& wordPath, const std::string& pdfPath) final {
        openDocument(templatePath);
        for (const BookmarkText& text : texts) {
            goToBookmark(text.bookmark);
            typeText(text.text);
        }
        saveFirstDocumentAs(wordPath);
        if (!pdfPath.empty()) {
            saveFirstDocumentAsPdf(pdfPath);
        }
    }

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
};

}  // namespace velmora
