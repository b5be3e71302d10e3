#include "office/libreoffice/libreoffice_automation.h"

#include <rtl/digest.h>
#include <com/sun/star/bridge/BridgeFactory.hpp>
#include <com/sun/star/bridge/XBridge.hpp>
#include <com/sun/star/connection/Connector.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/script/provider/ScriptFrameworkErrorException.hpp>
#include <com/sun/star/script/provider/XScript.hpp>
#include <com/sun/star/script/provider/theMasterScriptProviderFactory.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <osl/file.hxx>
#include <rtl/bootstrap.hxx>
#include <rtl/ustring.hxx>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "office/libreoffice/office_process.h"
#include "office/libreoffice/office_profile.h"
#include "office/libreoffice/office_profile_rules.h"
#include "office/libreoffice/report_fill_library.h"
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

template <typename Text>
css::uno::Sequence<OUString> unoTexts(const std::vector<BookmarkText>& texts, Text text) {
    css::uno::Sequence<OUString> result(static_cast<sal_Int32>(texts.size()));
    std::transform(texts.begin(), texts.end(), result.getArray(),
                   [&](const BookmarkText& each) { return toUno(text(each)); });
    return result;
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
        // An office that takes itself for newly installed (its settings unreadable) lays its own
        // Basic over the profile's as it starts; started again, it finds ours written anew.
        if (!findFill()) {
            end();
            startProcess();
            connect();
            if (!findFill()) {
                profile_.officeFailed();
                throw OfficeFailure("LibreOffice 无法载入填写试验报告的宏库。");
            }
        }
    }

    // Ends the office the same way when an export fails half-way, so that it cleans up after
    // itself; an office that does not end in time is killed.
    ~LibreOfficeAutomation() override { end(); }

    std::string saveFolder() const override { return utf8Path(profile_.saveFolder()); }

    void fillTemplate(const std::string& templatePath, const std::vector<BookmarkText>& texts,
                      const std::string& wordPath, const std::string& pdfPath) override {
        // The texts go to the office as arguments of the call, never as part of a script.
        const css::uno::Any values[] = {
            css::uno::Any(fileUrl(templatePath)),
            css::uno::Any(unoTexts(texts, [](const BookmarkText& each) { return each.bookmark; })),
            css::uno::Any(unoTexts(texts, [](const BookmarkText& each) { return each.text; })),
            css::uno::Any(fileUrl(wordPath)),
            css::uno::Any(pdfPath.empty() ? OUString() : fileUrl(pdfPath)),
        };
        const css::uno::Sequence<css::uno::Any> arguments(values, std::size(values));
        OUString failedStep;
        call("无法在报告中写入文字。", [&] {
            css::uno::Sequence<sal_Int16> outIndices;
            css::uno::Sequence<css::uno::Any> outArguments;
            if (!(fill_->invoke(arguments, outIndices, outArguments) >>= failedStep)) {
                throw css::uno::RuntimeException("the report fill answered no text");
            }
        });
        if (!failedStep.isEmpty()) {
            failFill(rtl::OUStringToOString(failedStep, RTL_TEXTENCODING_UTF8).getStr(),
                     templatePath, wordPath, pdfPath);
        }
    }

    // The fill closes its document itself.
    void closeDocuments() override {}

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
    // A fill the office could not finish. A bookmark missing from the template is the template's
    // fault: the office answered soundly.
    void failFill(const std::string& step, const std::string& templatePath,
                  const std::string& wordPath, const std::string& pdfPath) {
        constexpr std::string_view missingBookmark = "bookmark ";
        if (step.starts_with(missingBookmark)) {
            throw OfficeFailure("报告模板中缺少书签 " + step.substr(missingBookmark.size()) + "。");
        }
        profile_.officeFailed();
        if (step == "open") {
            throw OfficeFailure("无法打开报告模板：" + templatePath);
        }
        if (step == "save") {
            throw OfficeFailure("无法保存试验报告：" + wordPath);
        }
        if (step == "pdf") {
            throw OfficeFailure("无法将试验报告保存为 PDF：" + pdfPath);
        }
        if (step == "close") {
            throw OfficeFailure("无法关闭已填写的试验报告。");
        }
        throw OfficeFailure("无法在报告中写入文字。");
    }

    void end() {
        try {
            // How the office ends is told by its exit status below, not by the answer to the
            // request to end: the pipe may close before the answer comes.
            call("", Blame::none, [&] {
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
        // Written at every start: the office's first start lays its own Basic over the profile's,
        // and a kept profile's copy may have been damaged since.
        writeReportFillLibrary(profile_.folder());
        auto environment = profile_.environment();
        environment.emplace_back("UserInstallation",
                                 literalBootstrapValue(urlText(profile_.folder())));
#ifndef _WIN32
        // The system's cache of shared extensions is made by the first office that starts. One
        // of root's, with our private umask, would make it readable by root alone, and no other
        // user's office could start after it: root's office keeps that cache in its profile.
        if (geteuid() == 0) {
            environment.emplace_back(
                "UNO_SHARED_PACKAGES_CACHE",
                literalBootstrapValue(urlText(profile_.folder() / "shared-extensions")));
        }
#endif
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
            remote_.set(bridge_->getInstance("StarOffice.ComponentContext"), UNO_QUERY_THROW);
            desktop_ = css::frame::Desktop::create(remote_);
        });
    }

    // Looked up once per office: every report is then one call. False when the office has no
    // such script.
    bool findFill() {
        call("LibreOffice 无法载入填写试验报告的宏库。", [&] {
            try {
                fill_ = css::script::provider::theMasterScriptProviderFactory::get(remote_)
                            ->createScriptProvider(css::uno::Any(OUString()))
                            ->getScript(OUString::createFromAscii(reportFillScript));
            } catch (const css::script::provider::ScriptFrameworkErrorException&) {
                fill_.clear();
            }
        });
        return fill_.is();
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
        fill_.clear();
        desktop_.clear();
        remote_.clear();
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
    Reference<css::uno::XComponentContext> remote_;
    Reference<css::script::provider::XScript> fill_;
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
