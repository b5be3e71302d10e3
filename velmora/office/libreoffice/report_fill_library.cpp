/*
 * Builds a StarBasic library holding the report-fill function and writes it into a profile's
 * user/basic folder as the office's own XML files. writeReportFillLibrary writes the two library
 * lists, then each library's index, then the module whose body is the Basic source escaped for
 * XML. The helpers only compose text; writeFile makes the folders, truncates and rewrites each
 * file, and throws OfficeFailure at the first file it cannot write, leaving the files already
 * written in place.
 */
#include "office/libreoffice/report_fill_library.h"

#include <fstream>
#include <string>
#include <string_view>

#include "office/office_automation.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Every argument by value: the office would otherwise send each one back as an out argument,
// the texts through the pipe a second time.
constexpr std::string_view reportFillSource = R"basic(Option Explicit

Function FillReport(ByVal TemplateUrl As String, ByVal Names As Variant, _
                    ByVal Texts As Variant, ByVal ReportUrl As String, _
                    ByVal PdfUrl As String) As String
    Dim Document As Object
    Dim Bookmarks As Object
    Dim Bookmark As Object
    Dim Stage As String
    Dim i As Long
    On Error GoTo Failed
    Stage = "open"
    Document = StarDesktop.loadComponentFromURL(TemplateUrl, "_blank", 0, LoadArguments())
    If IsNull(Document) Then GoTo Failed
    Stage = "type"
    REM Laid out once when every text is typed, rather than again after each of them.
    Document.lockControllers()
    Bookmarks = Document.getBookmarks()
    For i = LBound(Names) To UBound(Names)
        Bookmark = BookmarkNamed(Bookmarks, Names(i))
        If IsNull(Bookmark) Then
            Stage = "bookmark " & Names(i)
            GoTo Failed
        End If
        REM Typed over what the bookmark holds, as typing over a selection does.
        Bookmark.getAnchor().setString(Texts(i))
    Next
    Document.unlockControllers()
    Stage = "save"
    Document.storeToURL(ReportUrl, StoreArguments("MS Word 97"))
    If PdfUrl <> "" Then
        Stage = "pdf"
        Document.storeToURL(PdfUrl, StoreArguments("writer_pdf_Export"))
    End If
    Stage = "close"
    Document.close(True)
    FillReport = ""
    Exit Function
Failed:
    FillReport = Stage
    On Error Resume Next
    If Not IsNull(Document) Then Document.close(True)
End Function

REM The bookmark of that name, found without regard to case as Word finds it; Null when none.
Private Function BookmarkNamed(Bookmarks As Object, Name As String) As Object
    If Bookmarks.hasByName(Name) Then
        BookmarkNamed = Bookmarks.getByName(Name)
        Exit Function
    End If
    Dim Candidate As Variant
    For Each Candidate In Bookmarks.getElementNames()
        If LCase(Candidate) = LCase(Name) Then
            BookmarkNamed = Bookmarks.getByName(Candidate)
            Exit Function
        End If
    Next
End Function

REM The template comes from outside: nothing in it may run, and links in it are not brought up
REM to date. It is a Word 97 document; the office imports nothing else as one.
Private Function LoadArguments() As Variant
    Dim Arguments(4) As New com.sun.star.beans.PropertyValue
    Arguments(0).Name = "Hidden"
    Arguments(0).Value = True
    Arguments(1).Name = "ReadOnly"
    Arguments(1).Value = True
    Arguments(2).Name = "FilterName"
    Arguments(2).Value = "MS Word 97"
    Arguments(3).Name = "MacroExecutionMode"
    Arguments(3).Value = com.sun.star.document.MacroExecMode.NEVER_EXECUTE
    Arguments(4).Name = "UpdateDocMode"
    Arguments(4).Value = com.sun.star.document.UpdateDocMode.NO_UPDATE
    LoadArguments = Arguments()
End Function

Private Function StoreArguments(Filter As String) As Variant
    Dim Arguments(1) As New com.sun.star.beans.PropertyValue
    Arguments(0).Name = "FilterName"
    Arguments(0).Value = Filter
    Arguments(1).Name = "Overwrite"
    Arguments(1).Value = True
    StoreArguments = Arguments()
End Function
)basic";

// Every list, index and module file starts with this line.
constexpr std::string_view xmlDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// The opening of a library list; each list closes it with "</library:libraries>\n" after its
// entries.
constexpr std::string_view librariesStart =
    "<!DOCTYPE library:libraries PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
    "\"libraries.dtd\">\n"
    "<library:libraries xmlns:library=\"http://openoffice.org/2000/library\" "
    "xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n";

// The name goes in unescaped, so it must hold no quote or ampersand; both names passed here are
// plain.
std::string libraryEntry(std::string_view name) {
    return " <library:library library:name=\"" + std::string(name) +
           "\" library:link=\"false\"/>\n";
}

// A library's own list of its modules or dialogs. Ours is read-only: nothing in the office
// changes it or writes it back.
std::string libraryIndex(std::string_view name, std::string_view module, bool readOnly) {
    // Only the fill library passes readOnly true; Standard stays writable.
    std::string text = std::string(xmlDeclaration) +
                       "<!DOCTYPE library:library PUBLIC \"-//OpenOffice.org//DTD OfficeDocument "
                       "1.0//EN\" \"library.dtd\">\n"
                       "<library:library xmlns:library=\"http://openoffice.org/2000/library\" "
                       "library:name=\"" +
                       std::string(name) + "\" library:readonly=\"" +
                       (readOnly ? "true" : "false") + "\" library:passwordprotected=\"false\"";
    // An empty module closes the element at once, as for Standard, which lists nothing; otherwise
    // one element names the module, so ("VelmoraReport", "ReportFill", true) ends with
    // library:readonly="true" and a library:element named ReportFill.
    if (module.empty()) {
        return text + "/>\n";
    }
    return text + ">\n <library:element library:name=\"" + std::string(module) +
           "\"/>\n</library:library>\n";
}

// Only these four characters are replaced; every other byte, UTF-8 included, is copied as it is.
// The Basic source needs this: `PdfUrl <> ""` becomes `PdfUrl &lt;&gt; &quot;&quot;`, and each `&`
// that joins texts becomes `&amp;`.
std::string escapedForXml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

// Only the source is escaped; the name goes into the attribute as given and must match the element
// that script.xlb lists.
std::string module(std::string_view name, std::string_view source) {
    return std::string(xmlDeclaration) +
           "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument 1.0//EN\" "
           "\"module.dtd\">\n"
           "<script:module xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"" +
           std::string(name) + "\" script:language=\"StarBasic\">" + escapedForXml(source) +
           "</script:module>\n";
}

void writeFile(const fs::path& file, const std::string& text) {
    std::error_code error;
    // The error-code form keeps a failed create from throwing the filesystem's own exception; the
    // write is still tried, and the check after close covers both failures.
    fs::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the text, so a write that fails on flush shows in the stream's state before
    // the check.
    out.close();
    if (error || !out) {
        // The message names the folder, not the file.
        throw OfficeFailure("无法建立办公软件的配置文件夹：" + utf8Path(file.parent_path()));
    }
}

}  // namespace

// Every call writes all six files again, whatever the profile already holds.
void writeReportFillLibrary(const fs::path& profile) {
    const fs::path basic = profile / "user" / "basic";
    // The office loads no library of the lists unless they hold its Standard library too.
    writeFile(basic / "script.xlc", std::string(xmlDeclaration) + std::string(librariesStart) +
                                        libraryEntry("Standard") + libraryEntry("VelmoraReport") +
                                        "</library:libraries>\n");
    // The dialog list names only Standard, so VelmoraReport gets no dialog.xlb.
    writeFile(basic / "dialog.xlc", std::string(xmlDeclaration) + std::string(librariesStart) +
                                        libraryEntry("Standard") + "</library:libraries>\n");
    // Standard gets empty indexes, enough for the office to accept the lists that name it.
    writeFile(basic / "Standard" / "script.xlb", libraryIndex("Standard", "", false));
    writeFile(basic / "Standard" / "dialog.xlb", libraryIndex("Standard", "", false));
    writeFile(basic / "VelmoraReport" / "script.xlb",
              libraryIndex("VelmoraReport", "ReportFill", true));
    // ReportFill must match the element in VelmoraReport's script.xlb and the middle part of
    // reportFillScript.
    writeFile(basic / "VelmoraReport" / "ReportFill.xba", module("ReportFill", reportFillSource));
}

}  // namespace velmora
