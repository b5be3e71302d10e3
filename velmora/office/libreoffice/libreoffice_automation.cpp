#include "office/libreoffice/libreoffice_automation.h"

#include <rtl/digest.h>
#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/container/NoSuchElementException.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/text/XBookmarksSupplier.hpp>
#include <com/sun/star/text/XTextContent.hpp>
#include <com/sun/star/text/XTextRange.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "office/libreoffice/office_process.h"
#include "office/libreoffice/office_profile.h"
#include "office/office_call_watch.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::UNO_QUERY_THROW;
using rtl::OUString;

using namespace std::chrono_literals;

// LibreOffice starts in well under a second here; a loaded machine, or a first start that sets up
// a profile, may need many times that.
constexpr auto startPatience = 60s;
constexpr auto quitPatience = 10s;
constexpr int restartExitCode = 81;

const std::filesystem::path officeProgramCandidates[] = {
#ifdef _WIN32
    "C:\\Program Files\\LibreOffice\\program\\soffice.exe",
    "C:\\Program Files (x86)\\LibreOffice\\program\\soffice.exe",
#else
    "/usr/lib/libreoffice/program/soffice.bin",
    "/usr/lib64/libreoffice/program/soffice.bin",
    "/opt/libreoffice/program/soffice.bin",
    "/usr/local/lib/libreoffice/program/soffice.bin",
#endif
};

std::filesystem::path installedOfficeProgram() {
    for (const auto& candidate : officeProgramCandidates) {
        if (std::filesystem::is_regular_file(candidate)) {
            return candidate;
        }
    }
    return {};
}

OUString toUno(const std::string& text) {
    return OUString(text.data(), static_cast<sal_Int32>(text.size()), RTL_TEXTENCODING_UTF8);
}

OUString fileUrl(const std::filesystem::path& path) {
    OUString url;
    osl::FileBase::getFileURLFromSystemPath(toUno(std::filesystem::absolute(path).string()), url);
    return url;
}

// The name the office gives the pipe through which a second start would hand it its arguments:
// the digest of its profile's URL, each byte in hexadecimal without a leading zero.
std::string singleInstancePipeName(const OUString& profileUrl) {
    sal_uInt8 digest[RTL_DIGEST_LENGTH_MD5];
    rtl_digest_MD5(profileUrl.getStr(),
                   static_cast<sal_uInt32>(profileUrl.getLength()) * sizeof(sal_Unicode), digest,
                   sizeof digest);
    static constexpr char digits[] = "0123456789abcdef";
    std::string name = "SingleOfficeIPC_";
    for (const sal_uInt8 byte : digest) {
        if (byte >= 16) {
            name += digits[byte >> 4];
        }
        name += digits[byte & 0xF];
    }
    return name;
}

css::beans::PropertyValue property(const char* name, const css::uno::Any& value) {
    css::beans::PropertyValue p;
    p.Name = OUString::createFromAscii(name);
    p.Value = value;
    return p;
}

css::uno::Sequence<css::beans::PropertyValue> properties(
    std::initializer_list<css::beans::PropertyValue> list) {
    return {list.begin(), static_cast<sal_Int32>(list.size())};
}

// Our end of the UNO bridge: the runtime and the office's type library, loaded into this process
// once. The office's own settings file tells the runtime where the type library lies.
Reference<css::uno::XComponentContext> localContext(const std::filesystem::path& officeProgram) {
#ifdef _WIN32
    const char* const fundamentals = "fundamental.ini";
#else
    const char* const fundamentals = "fundamentalrc";
#endif
    static const Reference<css::uno::XComponentContext> context = [&] {
        rtl::Bootstrap::set("URE_BOOTSTRAP",
                            toUno("vnd.sun.star.pathname:" +
                                  (officeProgram.parent_path() / fundamentals).string()));
        return cppu::defaultBootstrap_InitialComponentContext();
    }();
    return context;
}

// Whether a call that fails counts against the office and the profile it started from.
enum class Blame { office, none };

struct MissingBookmark : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The named bookmark, found without regard to case as Word finds it. The exact name costs one
// call; the list of names is read only for a name in another case.
Reference<css::text::XTextContent> bookmarkNamed(
    const Reference<css::container::XNameAccess>& bookmarks, const std::string& name) {
    css::uno::Any found;
    try {
        found = bookmarks->getByName(toUno(name));
    } catch (const css::container::NoSuchElementException&) {
        const css::uno::Sequence<OUString> names = bookmarks->getElementNames();
        const auto match = std::find_if(names.begin(), names.end(), [&](const OUString& candidate) {
            return candidate.equalsIgnoreAsciiCase(toUno(name));
        });
        if (match == names.end()) {
            throw MissingBookmark("报告模板中缺少书签 " + name + "。");
        }
        found = bookmarks->getByName(*match);
    }
    // The office hands the bookmark over as a text content already: taken as it is, it costs no
    // question to the office.
    Reference<css::text::XTextContent> bookmark;
    if (!(found >>= bookmark)) {
        bookmark.set(found, UNO_QUERY_THROW);
    }
    return bookmark;
}

class LibreOfficeAutomation final : public OfficeAutomation {
  public:
    LibreOfficeAutomation(const std::filesystem::path& program,
                          std::chrono::milliseconds callPatience)
        : program_(program), profile_(program), watch_(callPatience, [this] { endHungOffice(); }) {
        const auto startBegan = std::chrono::steady_clock::now();
        profile_.notePipeName(singleInstancePipeName(fileUrl(profile_.folder())));
        startProcess();
        connect();
        // The processor time of its start: a damaged profile makes the office work many times
        // as hard, a busy machine only makes it wait.
        profile_.started(process_->processorTime().value_or(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                  startBegan)));
    }

    // Ends the office the same way when an export fails half-way, so that it cleans up after
    // itself; an office that does not end in time is killed.
    ~LibreOfficeAutomation() override { end(); }

    std::string saveFolder() const override { return utf8Path(profile_.saveFolder()); }

    void openDocument(const std::string& path) override {
        const auto arguments = properties({
            property("Hidden", css::uno::Any(true)),
            property("ReadOnly", css::uno::Any(true)),
            // The template is a Word 97 document; the office imports nothing else as one.
            property("FilterName", css::uno::Any(OUString("MS Word 97"))),
            // The template comes from outside; nothing in it may run, and links in it are not
            // brought up to date.
            property("MacroExecutionMode",
                     css::uno::Any(css::document::MacroExecMode::NEVER_EXECUTE)),
            property("UpdateDocMode", css::uno::Any(css::document::UpdateDocMode::NO_UPDATE)),
        });
        const std::string failure = "无法打开报告模板：" + path;
        call(failure, [&] {
            document_ = desktop_->loadComponentFromURL(fileUrl(path), "_blank", 0, arguments);
        });
        if (!document_.is()) {
            throw OfficeFailure(failure);
        }
        // Asked once for the document, not at every bookmark or save.
        call(failure, [&] {
            bookmarks_ = Reference<css::text::XBookmarksSupplier>(document_, UNO_QUERY_THROW)
                             ->getBookmarks();
            storable_.set(document_, UNO_QUERY_THROW);
        });
    }

    void goToBookmark(const std::string& name) override {
        try {
            const std::string failure = "无法定位报告模板中的书签 " + name;
            call(failure, [&] {
                requireDocument(failure);
                selection_ = bookmarkNamed(bookmarks_, name)->getAnchor();
                typedAtSelection_ = false;
            });
        } catch (const MissingBookmark& missing) {
            // The template's fault: the office answered soundly.
            throw OfficeFailure(missing.what());
        }
    }

    void typeText(const std::string& text) override {
        if (!selection_.is()) {
            throw OfficeFailure("无法在报告中写入文字：没有选定位置。");
        }
        call("无法在报告中写入文字。", [&] {
            // Like typing over a selection: the text takes the selection's place, and the range
            // then holds the text. More text goes behind it, where the insertion point would be.
            if (typedAtSelection_) {
                selection_ = selection_->getEnd();
            }
            selection_->setString(toUno(text));
            typedAtSelection_ = true;
        });
    }

    void saveFirstDocumentAs(const std::string& path) override {
        store("无法保存试验报告：" + path, path, "MS Word 97");
    }

    void saveFirstDocumentAsPdf(const std::string& path) override {
        store("无法将试验报告保存为 PDF：" + path, path, "writer_pdf_Export");
    }

    void closeDocuments() override {
        call("无法关闭已填写的试验报告。", [&] { closeDocument(); });
    }

    std::optional<std::uint64_t> residentMemory() const override {
        return process_ ? process_->residentMemory() : std::nullopt;
    }

    void quit() override {
        end();
        if (process_->exitCode() == 0) {
            profile_.keep();
        }
    }

  private:
    void store(const std::string& failure, const std::string& path, const char* filter) {
        call(failure, [&] {
            requireDocument(failure);
            storable_->storeToURL(
                fileUrl(path),
                properties(
                    {property("FilterName", css::uno::Any(OUString::createFromAscii(filter))),
                     property("Overwrite", css::uno::Any(true))}));
        });
    }

    // A step on a document that was never opened is no fault of the office.
    void requireDocument(const std::string& failure) const {
        if (!storable_.is() || !bookmarks_.is()) {
            throw OfficeFailure(failure);
        }
    }

    void end() {
        try {
            // How the office ends is told by its exit status below, not by the answer to the
            // request to end: the pipe may close before the answer comes.
            call("", Blame::none, [&] {
                closeDocument();
                if (desktop_.is()) {
                    desktop_->terminate();
                }
            });
        } catch (const OfficeFailure&) {
            // An office that refuses to end is ended below all the same.
        }
        disconnect();
        process_->awaitEnd(quitPatience);
        if (process_->exitCode() != 0) {
            profile_.officeFailed();
        }
    }

    void closeDocument() {
        selection_.clear();
        bookmarks_.clear();
        storable_.clear();
        if (const Reference<css::util::XCloseable> closeable{document_, css::uno::UNO_QUERY};
            closeable.is()) {
            closeable->close(true);
        }
        document_.clear();
    }

    static std::string urlText(const std::filesystem::path& folder) {
        return rtl::OUStringToOString(fileUrl(folder), RTL_TEXTENCODING_UTF8).getStr();
    }

    // One step of talks with the office. A UNO call waits for its answer however long it takes,
    // so an office that takes longer than the patience is taken for hung and killed: the call
    // then fails, and the export with it, instead of holding the program forever.
    template <typename Step>
    void call(const std::string& failure, Step step) {
        call(failure, Blame::office, step);
    }

    template <typename Step>
    void call(const std::string& failure, Blame blame, Step step) {
        try {
            const WatchedCall watched(watch_);
            step();
        } catch (const css::uno::Exception&) {
            if (blame == Blame::office) {
                profile_.officeFailed();
            }
            throw OfficeFailure(watch_.hung() ? "办公软件（LibreOffice）没有响应，已被结束。"
                                              : failure);
        }
    }

    void startProcess() {
        // The profile's place goes through the environment, which only our user may read: the
        // name of the office's single-instance pipe is made from it, and whoever knew that name
        // could take it before the office and be sent its working folder and arguments.
        auto environment = profile_.environment();
        environment.emplace_back("UserInstallation", urlText(profile_.folder()));
        process_.emplace(
            program_,
            std::vector<std::string>{"--headless", "--invisible", "--norestore", "--nologo",
                                     "--nodefault", "--nolockcheck",
                                     "--accept=pipe,name=" + profile_.pipeName() + ";urp;"},
            environment);
    }

    void connect() {
        const std::string failure = "无法连接办公软件（LibreOffice）。";
        Reference<css::uno::XComponentContext> local;
        Reference<css::connection::XConnector> connector;
        try {
            local = localContext(program_);
            connector = css::connection::Connector::create(local);
        } catch (const css::uno::Exception&) {
            throw OfficeFailure(failure);
        }
        const Reference<css::connection::XConnection> connection = awaitConnection(connector);
        call(failure, [&] {
            bridge_ = css::bridge::BridgeFactory::create(local)->createBridge("", "urp", connection,
                                                                              nullptr);
            const Reference<css::uno::XComponentContext> remote(
                bridge_->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
            desktop_ = css::frame::Desktop::create(remote);
        });
    }

    // The office opens its pipe once it has started. Only a pipe of our own office is spoken to.
    Reference<css::connection::XConnection> awaitConnection(
        const Reference<css::connection::XConnector>& connector) {
        const OfficeFailure notStarted("办公软件未能启动（LibreOffice 没有响应）。");
        const auto deadline = std::chrono::steady_clock::now() + startPatience;
        bool restarted = false;
        for (;;) {
            std::filesystem::path pipe;
            const OfficePipe found = officePipe(profile_.pipeName(), *process_, pipe);
            if (found == OfficePipe::foreign) {
                // Whoever took the pipe's name would be told the template, the records and
                // the report paths.
                throw OfficeFailure("办公软件（LibreOffice）的连接管道被另一个用户占用：" +
                                    pipe.string());
            }
            if (found == OfficePipe::open) {
                throw OfficeFailure("办公软件（LibreOffice）的连接管道对其他用户开放：" +
                                    pipe.string());
            }
            if (found == OfficePipe::ours) {
                try {
                    const auto connection =
                        connector->connect("pipe,name=" + toUno(profile_.pipeName()));
                    profile_.recordPipes(process_->socketFiles());
                    return connection;
                } catch (const css::connection::NoConnectException&) {
                    // Not accepting yet.
                } catch (const css::uno::Exception&) {
                    profile_.officeFailed();
                    throw notStarted;
                }
            }
            // Its pipes are there before it answers; an office killed meanwhile leaves them.
            profile_.recordPipes(process_->socketFiles());
            const std::optional<int> exitCode = process_->exitCode();
            // A new profile makes the office set itself up and ask to be started again.
            if (exitCode == restartExitCode && !restarted) {
                restarted = true;
                startProcess();
            } else if (exitCode || std::chrono::steady_clock::now() > deadline) {
                profile_.officeFailed();
                throw notStarted;
            }
            std::this_thread::sleep_for(5ms);
        }
    }

    // Runs on the watch's thread for a call left unanswered: the call fails once the office has
    // gone.
    void endHungOffice() {
        if (process_) {
            process_->kill();
        }
    }

    void disconnect() {
        selection_.clear();
        bookmarks_.clear();
        storable_.clear();
        document_.clear();
        desktop_.clear();
        if (const Reference<css::lang::XComponent> bridge{bridge_, css::uno::UNO_QUERY};
            bridge.is()) {
            try {
                bridge->dispose();
            } catch (const css::uno::Exception&) {
                // The bridge goes away with the process in any case.
            }
        }
        bridge_.clear();
    }

    std::filesystem::path program_;
    OfficeProfile profile_;
    std::optional<OfficeProcess> process_;
    Reference<css::bridge::XBridge> bridge_;
    Reference<css::frame::XDesktop2> desktop_;
    Reference<css::lang::XComponent> document_;
    Reference<css::container::XNameAccess> bookmarks_;
    Reference<css::frame::XStorable> storable_;
    Reference<css::text::XTextRange> selection_;
    bool typedAtSelection_ = false;
    // Last, so that it goes first: the watcher may end the process, never the other way round.
    OfficeCallWatch watch_;
};

}  // namespace

std::unique_ptr<OfficeAutomation> startLibreOffice(std::chrono::milliseconds callPatience) {
    const std::filesystem::path program = installedOfficeProgram();
    if (program.empty()) {
        return nullptr;
    }
    // An office without its word processor (Calc alone, say) cannot load the template: told
    // once here rather than as a template it cannot open.
    if (!std::filesystem::exists(program.parent_path().parent_path() / "share" / "registry" /
                                 "writer.xcd")) {
        throw OfficeFailure("已安装的 LibreOffice 缺少文字处理组件 Writer，无法生成试验报告。");
    }
    return std::make_unique<LibreOfficeAutomation>(program, callPatience);
}

}  // namespace velmora
