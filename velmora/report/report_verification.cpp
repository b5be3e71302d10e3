#include "report/report_verification.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "report/report_fields.h"
#include "system/operator_failure.h"
#include "system/utf8_path.h"
#include "word97/word97_bookmarks.h"

namespace velmora {
namespace {

// Far above any template or report (bg.doc is some 30 KiB); a larger file is refused unread,
// whatever its header claims.
constexpr std::uintmax_t largestWordFile = std::uintmax_t{64} << 20;

// A Word file on the disk, read piece by piece as the reader asks.
class WordFile final : public Word97Source {
  public:
    // Throws std::runtime_error for anything but a regular file of at most largestWordFile.
    explicit WordFile(const std::string& path) : in_(fileSystemPath(path), std::ios::binary) {
        std::error_code error;
        const std::filesystem::path file = fileSystemPath(path);
        size_ = std::filesystem::file_size(file, error);
        if (error || !std::filesystem::is_regular_file(file, error) || size_ > largestWordFile ||
            !in_) {
            throw std::runtime_error("not a Word file of a sensible size");
        }
    }

    std::uint64_t size() const override { return size_; }

    std::vector<std::uint8_t> read(std::uint64_t at, std::size_t count) const override {
        std::vector<std::uint8_t> bytes(count);
        in_.seekg(static_cast<std::streamoff>(at));
        in_.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(count));
        if (static_cast<std::size_t>(in_.gcount()) != count) {
            throw std::runtime_error("a Word file cut short while it was read");
        }
        return bytes;
    }

  private:
    mutable std::ifstream in_;
    std::uintmax_t size_ = 0;
};

// Word finds bookmarks without regard to case; the names are plain ASCII.
std::string lowerCase(std::string name) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// The bookmark names of a Word 97 document, in lower case.
std::set<std::string> bookmarksOf(const Word97Content& content) {
    std::set<std::string> found;
    for (const std::string& name : content.bookmarkNames) {
        found.insert(lowerCase(name));
    }
    return found;
}

// The field types that bring in content from outside the document: pictures, text or data from
// a file, a web server or another program, and controls and objects that run elsewhere.
const std::map<std::uint8_t, std::string>& fetchingFieldTypes() {
    static const std::map<std::uint8_t, std::string> types{
        {11, "RD"},          {36, "INCLUDE"},     {40, "DATA"},
        {45, "DDE"},         {46, "DDEAUTO"},     {55, "IMPORT"},
        {56, "LINK"},        {58, "EMBED"},       {67, "INCLUDEPICTURE"},
        {68, "INCLUDETEXT"}, {78, "DATABASE"},    {82, "SUBSCRIBER"},
        {87, "CONTROL"},     {91, "HTMLCONTROL"},
    };
    return types;
}

// The first field whose instruction begins with the name of a fetching type; an office may read
// the instruction of a field whose type it does not know.
std::string fetchingInstruction(const std::string& text) {
    constexpr char fieldBegins = 0x13;
    for (std::size_t at = text.find(fieldBegins); at != std::string::npos;
         at = text.find(fieldBegins, at + 1)) {
        const std::size_t first = text.find_first_not_of(' ', at + 1);
        if (first == std::string::npos) {
            break;
        }
        std::size_t last = first;
        while (last < text.size() && std::isalpha(static_cast<unsigned char>(text[last]))) {
            ++last;
        }
        std::string word = text.substr(first, last - first);
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        for (const auto& [type, name] : fetchingFieldTypes()) {
            if (word == name) {
                return word;
            }
        }
    }
    return {};
}

// The first thing in the document that would make an office fetch or run something from outside
// it, as the operator is told it; empty when there is none.
std::string outsideContent(const Word97Content& content) {
    for (const std::uint8_t type : content.fieldTypes) {
        if (const auto fetching = fetchingFieldTypes().find(type);
            fetching != fetchingFieldTypes().end()) {
            return fetching->second;
        }
    }
    if (std::string word = fetchingInstruction(content.text); !word.empty()) {
        return word;
    }
    if (!content.linkedPictures.empty()) {
        return "链接的图片 " + content.linkedPictures.front();
    }
    if (content.macros) {
        return "VBA 宏";
    }
    if (content.oleObjects) {
        return "OLE 对象";
    }
    return {};
}

// The first bookmark of the report that the names lack; nothing when all are there.
std::optional<std::string> firstMissingBookmark(const std::set<std::string>& found) {
    for (const ReportField& field : reportFields(TestRecord{})) {
        if (!found.contains(lowerCase(field.bookmark))) {
            return field.bookmark;
        }
    }
    return std::nullopt;
}

}  // namespace

void checkReportTemplate(const std::string& templatePath) {
    Word97Content content;
    try {
        content = readWord97(WordFile(templatePath));
    } catch (const std::exception&) {  // whatever the bytes make the reader do
        throw OperatorFailure("报告模板不是 Word 97 文档：" + templatePath);
    }
    if (const auto missing = firstMissingBookmark(bookmarksOf(content))) {
        throw OperatorFailure("报告模板中缺少书签 " + *missing + "。");
    }
    // The office would fetch or run it for every report, from wherever the template points to.
    if (const std::string found = outsideContent(content); !found.empty()) {
        throw OperatorFailure("报告模板引用了外部内容（" + found + "），不能使用：" + templatePath);
    }
}

void verifyReport(const std::string& reportPath) {
    const OperatorFailure incomplete("保存的试验报告不完整（磁盘可能已满）：" + reportPath);
    try {
        if (firstMissingBookmark(bookmarksOf(readWord97(WordFile(reportPath))))) {
            throw incomplete;
        }
    } catch (const std::exception&) {  // whatever the bytes make the reader do
        throw incomplete;
    }
}

}  // namespace velmora
