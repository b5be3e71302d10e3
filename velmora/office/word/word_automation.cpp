// Microsoft Word, or WPS Writer, through Word's automation interface, by late binding: every call
// goes through IDispatch with the members' names, so no type library of either is needed to build.
#include "office/word/word_automation.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "office/office_call_watch.h"
#include "office/step_by_step_office.h"
#include "office/word/word_call_retry.h"
#include "office/word/word_message_filter.h"
#include "system/process_memory.h"
#include "system/system_text.h"
#include "system/utf8_path.h"

namespace velmora {
namespace {

// Word.Application and its _Application interface.
const CLSID wordApplicationClass = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID wordApplicationInterface = {
    0x00020970, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// WPS Writer's automation classes, the current one first. Their identifiers are WPS's own and
// differ between its versions, so they are looked up by name.
const wchar_t* const wpsApplicationNames[] = {L"KWPS.Application", L"WPS.Application"};

// An office that answers with Word's object model, and how the operator knows it.
struct WordModelOffice {
    std::string name;
    CLSID applicationClass;
    // Word's _Application for Word; plain IDispatch for WPS, whose interface identifier is its own.
    IID applicationInterface;
    // The class of its main window, for finding its process; null finds the window by its caption
    // alone, which is unique to the export.
    const wchar_t* mainWindowClass;
};

constexpr short goToBookmarkItem = -1;   // WdGoToItem.wdGoToBookmark
constexpr short wordDocumentFormat = 0;  // WdSaveFormat.wdFormatDocument
constexpr short doNotSaveChanges = 0;    // WdSaveOptions.wdDoNotSaveChanges
constexpr short pdfFormat = 17;          // WdExportFormat.wdExportFormatPDF
constexpr int macrosForceDisabled = 3;   // MsoAutomationSecurity.msoAutomationSecurityForceDisable

// Every failure names the office, since either may be at work on the operator's machine.
std::string officeText(const WordModelOffice& office) {
    return "办公软件（" + office.name + "）";
}

std::string officeHung(const WordModelOffice& office) {
    return officeText(office) + "没有响应，已被结束。";
}

std::string officeBusy(const WordModelOffice& office, std::chrono::milliseconds patience) {
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(patience).count();
    return officeText(office) + "持续忙碌超过 " + std::to_string(seconds) +
           " 秒，没有完成所需的操作。";
}

// Word's answers that it is busy: after the message filter gave up, or handed straight back by a
// COM runtime that leaves the retrying to the caller.
bool wordBusyAnswer(HRESULT result) {
    return result == RPC_E_CALL_REJECTED || result == RPC_E_SERVERCALL_RETRYLATER;
}

// A call that Word failed or refused.
class WordCallFailure : public OfficeFailure {
  public:
    explicit WordCallFailure(HRESULT result) : OfficeFailure(""), result_(result) {}
    HRESULT result() const { return result_; }

  private:
    HRESULT result_;
};

// A VARIANT that owns what it holds.
class Variant {
  public:
    Variant() { VariantInit(&value_); }
    explicit Variant(const std::string& text) : Variant() {
        value_.vt = VT_BSTR;
        const std::wstring w = wideText(text);
        value_.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    explicit Variant(short number) : Variant() {
        value_.vt = VT_I2;
        value_.iVal = number;
    }
    explicit Variant(int number) : Variant() {
        value_.vt = VT_I4;
        value_.lVal = number;
    }
    explicit Variant(bool flag) : Variant() {
        value_.vt = VT_BOOL;
        value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    }
    Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
    Variant& operator=(Variant&&) = delete;
    Variant(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }

    VARIANT* get() { return &value_; }

    // The object the variant holds, handed over to the caller.
    IDispatch* takeObject() {
        if (value_.vt != VT_DISPATCH || value_.pdispVal == nullptr) {
            return nullptr;
        }
        IDispatch* object = value_.pdispVal;
        value_.vt = VT_EMPTY;
        value_.pdispVal = nullptr;
        return object;
    }

  private:
    VARIANT value_;
};

// An automation object of Word, released when it goes. Every call to it is under the watch.
class Object {
  public:
    Object(IDispatch* object, OfficeCallWatch& watch) : object_(object), watch_(&watch) {}
    Object(Object&& other) noexcept
        : object_(std::exchange(other.object_, nullptr)), watch_(other.watch_) {}
    Object& operator=(Object&& other) noexcept {
        std::swap(object_, other.object_);
        std::swap(watch_, other.watch_);
        return *this;
    }
    Object(const Object&) = delete;
    ~Object() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }

    explicit operator bool() const { return object_ != nullptr; }

    // A property that is an object, such as Application.Documents.
    Object property(const wchar_t* name) const {
        return object(call(name, DISPATCH_PROPERTYGET, {}, {}));
    }

    // The object a call's answer holds; an empty one when it holds none.
    Object object(Variant answer) const { return Object(answer.takeObject(), *watch_); }

    // Calls a method. Positional arguments come in the order the method declares them; when
    // names are given, each argument is passed by its name instead and the others are omitted.
    Variant call(const wchar_t* member, WORD kind, std::vector<Variant> arguments,
                 const std::vector<const wchar_t*>& argumentNames) const {
        std::vector<const wchar_t*> names{member};
        names.insert(names.end(), argumentNames.begin(), argumentNames.end());
        const std::vector<DISPID> ids = dispatchIds(names);
        // IDispatch takes the arguments last first.
        std::vector<VARIANT> reversed;
        for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) {
            reversed.push_back(*a->get());
        }
        std::vector<DISPID> namedIds(ids.begin() + 1, ids.end());
        std::reverse(namedIds.begin(), namedIds.end());
        DISPPARAMS parameters{reversed.data(), namedIds.empty() ? nullptr : namedIds.data(),
                              static_cast<UINT>(reversed.size()),
                              static_cast<UINT>(namedIds.size())};
        return invoke(ids[0], kind, parameters);
    }

    // Sets a property; its value is the one argument, named as the value being put.
    void set(const wchar_t* name, Variant value) const {
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS parameters{value.get(), &put, 1, 1};
        invoke(dispatchIds({name})[0], DISPATCH_PROPERTYPUT, parameters);
    }

  private:
    std::vector<DISPID> dispatchIds(const std::vector<const wchar_t*>& names) const {
        if (object_ == nullptr) {
            throw OfficeFailure("");
        }
        std::vector<LPOLESTR> texts;
        for (const wchar_t* name : names) {
            texts.push_back(const_cast<LPOLESTR>(name));
        }
        std::vector<DISPID> ids(names.size());
        const HRESULT result = retriedWhileBusy([&] {
            const WatchedCall watched(*watch_);
            return object_->GetIDsOfNames(IID_NULL, texts.data(), static_cast<UINT>(texts.size()),
                                          LOCALE_USER_DEFAULT, ids.data());
        });
        if (FAILED(result)) {
            throw WordCallFailure(result);
        }
        return ids;
    }

    Variant invoke(DISPID member, WORD kind, DISPPARAMS& parameters) const {
        Variant answer;
        const HRESULT result = retriedWhileBusy([&] {
            EXCEPINFO exception{};
            UINT badArgument = 0;
            const WatchedCall watched(*watch_);
            const HRESULT outcome =
                object_->Invoke(member, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                answer.get(), &exception, &badArgument);
            SysFreeString(exception.bstrSource);
            SysFreeString(exception.bstrDescription);
            SysFreeString(exception.bstrHelpFile);
            return outcome;
        });
        if (FAILED(result)) {
            throw WordCallFailure(result);
        }
        return answer;
    }

    // A call that comes back with Word's "retry later" itself, not retried by the message filter
    // (a COM runtime without that protocol hands it back), is tried again here by the filter's
    // rule, counted from the call's start.
    template <typename Call>
    HRESULT retriedWhileBusy(Call call) const {
        const auto began = std::chrono::steady_clock::now();
        for (;;) {
            const HRESULT result = call();
            const auto rejectedFor = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - began);
            const auto retryAfter = retryRejectedCallAfter(result == RPC_E_SERVERCALL_RETRYLATER,
                                                           rejectedFor, watch_->patience());
            if (!retryAfter) {
                return result;
            }
            Sleep(static_cast<DWORD>(retryAfter->count()));
        }
    }

    IDispatch* object_;
    OfficeCallWatch* watch_;
};

std::vector<Variant> arguments() {
    return {};
}

template <typename... Values>
std::vector<Variant> arguments(Values&&... values) {
    std::vector<Variant> list;
    (list.push_back(std::forward<Values>(values)), ...);
    return list;
}

// COM for this thread, for as long as Word is used from it.
class ComApartment {
  public:
    ComApartment() : owned_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        // Lets the watch cancel a call that Word leaves unanswered.
        CoEnableCallCancellation(nullptr);
    }
    ~ComApartment() {
        CoDisableCallCancellation(nullptr);
        if (owned_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool owned_;
};

// A process handle, closed when it goes.
class ProcessHandle {
  public:
    ProcessHandle() = default;
    ProcessHandle(const ProcessHandle&) = delete;
    ProcessHandle& operator=(const ProcessHandle&) = delete;
    ~ProcessHandle() { reset(nullptr); }

    void reset(HANDLE handle) {
        if (handle_ != nullptr) {
            CloseHandle(handle_);
        }
        handle_ = handle;
    }
    HANDLE get() const { return handle_; }

  private:
    HANDLE handle_ = nullptr;
};

// A folder of Word's own in the user's temporary folder, where it saves the reports with its
// owner files and temporary copies; removed with everything in it when the object goes.
class SaveFolder {
  public:
    SaveFolder() {
        static unsigned instances = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("velmora-word-" + std::to_string(GetCurrentProcessId()) + "-" +
                 std::to_string(GetTickCount64()) + "-" + std::to_string(++instances));
        std::error_code error;
        if (!std::filesystem::create_directory(path_, error)) {
            throw OfficeFailure("无法建立保存试验报告的临时文件夹：" + path_.string());
        }
    }
    ~SaveFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;

    std::string utf8() const { return utf8Path(path_); }

  private:
    std::filesystem::path path_;
};

class WordAutomation final : public StepByStepOffice {
  public:
    WordAutomation(WordModelOffice office, std::chrono::milliseconds callPatience)
        : thread_(GetCurrentThreadId()),
          watch_(callPatience, [this] { endHungWord(); }),
          filter_(watch_, callPatience),
          application_(nullptr, watch_),
          office_(std::move(office)) {}

    // Word has to end also when an export fails half-way; its document is then dropped.
    ~WordAutomation() override {
        if (!application_ || quitDone_ || watch_.hung()) {
            return;  // a hung Word has been ended already
        }
        try {
            application_.call(L"Quit", DISPATCH_METHOD, arguments(Variant(doNotSaveChanges)),
                              {L"SaveChanges"});
        } catch (const OfficeFailure&) {
            // A Word that will not quit (busy past the filter's patience) must not stay behind.
            if (wordProcess_.get() != nullptr) {
                TerminateProcess(wordProcess_.get(), 1);
            }
        }
    }

    // Starts an instance of its own; false when the office is not installed.
    bool start() {
        IDispatch* application = nullptr;
        const HRESULT result =
            CoCreateInstance(office_.applicationClass, nullptr, CLSCTX_LOCAL_SERVER,
                             office_.applicationInterface, reinterpret_cast<void**>(&application));
        if (result == REGDB_E_CLASSNOTREG) {
            return false;
        }
        if (FAILED(result) || application == nullptr) {
            throw OfficeFailure("无法启动" + officeText(office_) + "。");
        }
        application_ = Object(application, watch_);
        findWordProcess();
        return true;
    }

    std::string saveFolder() const override { return saveFolder_.utf8(); }

    void openDocument(const std::string& path) override {
        // Word runs the macros of a document opened by automation unless told not to; the
        // template comes from outside, so nothing in it may run.
        step("无法禁止" + officeText(office_) + "运行报告模板中的宏，没有打开报告模板。",
             [&] { application_.set(L"AutomationSecurity", Variant(macrosForceDisabled)); });
        step(officeText(office_) + "无法打开报告模板：" + path, [&] {
            application_.property(L"Documents")
                .call(L"Open", DISPATCH_METHOD, arguments(Variant(path)), {});
        });
    }

    void goToBookmark(const std::string& name) override {
        step(officeText(office_) + "在报告模板中找不到书签 " + name + "。", [&] {
            application_.property(L"Selection")
                .call(L"GoTo", DISPATCH_METHOD, arguments(Variant(goToBookmarkItem), Variant(name)),
                      {L"What", L"Name"});
        });
    }

    void typeText(const std::string& text) override {
        step(officeText(office_) + "无法在报告中写入文字。", [&] {
            application_.property(L"Selection")
                .call(L"TypeText", DISPATCH_METHOD, arguments(Variant(text)), {});
        });
    }

    void saveFirstDocumentAs(const std::string& path) override {
        step(officeText(office_) + "无法保存试验报告：" + path, [&] {
            const Object document = firstDocument();
            // FileName, FileFormat, LockComments, Password, AddToRecentFiles, WritePassword,
            // ReadOnlyRecommended, EmbedTrueTypeFonts, SaveNativePictureFormat, SaveFormsData,
            // SaveAsAOCELetter: Word's own order; the later parameters are left out.
            document.call(L"SaveAs", DISPATCH_METHOD,
                          arguments(Variant(path), Variant(wordDocumentFormat), Variant(false),
                                    Variant(std::string()), Variant(true), Variant(std::string()),
                                    Variant(false), Variant(false), Variant(false), Variant(false),
                                    Variant(false)),
                          {});
        });
    }

    void saveFirstDocumentAsPdf(const std::string& path) override {
        step(officeText(office_) + "无法将试验报告保存为 PDF：" + path, [&] {
            firstDocument().call(L"ExportAsFixedFormat", DISPATCH_METHOD,
                                 arguments(Variant(path), Variant(pdfFormat)),
                                 {L"OutputFileName", L"ExportFormat"});
        });
    }

    void closeDocuments() override {
        step(officeText(office_) + "无法关闭已填写的试验报告。", [&] {
            application_.property(L"Documents")
                .call(L"Close", DISPATCH_METHOD, arguments(Variant(doNotSaveChanges)),
                      {L"SaveChanges"});
        });
    }

    void quit() override {
        step("无法关闭" + officeText(office_) + "。",
             [&] { application_.call(L"Quit", DISPATCH_METHOD, arguments(), {}); });
        quitDone_ = true;
    }

    std::optional<std::uint64_t> residentMemory() const override {
        if (wordProcess_.get() == nullptr) {
            return std::nullopt;
        }
        return workingSetOf(wordProcess_.get());
    }

  private:
    // Runs a step and words its failure for the operator.
    template <typename Step>
    void step(const std::string& failure, Step action) {
        try {
            action();
        } catch (const WordCallFailure& refused) {
            if (watch_.hung()) {
                throw OfficeFailure(officeHung(office_));
            }
            throw OfficeFailure(wordBusyAnswer(refused.result())
                                    ? officeBusy(office_, watch_.patience())
                                    : failure);
        } catch (const OfficeFailure&) {
            throw OfficeFailure(watch_.hung() ? officeHung(office_) : failure);
        }
    }

    // The office's process, found by its main window, which carries a caption no other instance
    // has. An instance started by automation is a process of its own, which ends with nothing of
    // the user's.
    void findWordProcess() {
        static unsigned instances = 0;
        const std::string caption =
            "Velmora " + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++instances);
        try {
            application_.set(L"Caption", Variant(caption));
        } catch (const OfficeFailure&) {
            return;
        }
        DWORD process = 0;
        if (const HWND window = FindWindowW(office_.mainWindowClass, wideText(caption).c_str());
            window != nullptr) {
            GetWindowThreadProcessId(window, &process);
        }
        if (process != 0) {
            HANDLE handle =
                OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_VM_READ,
                            FALSE, process);
            if (handle == nullptr) {
                // Its memory is only good to know; ending a hung Word is what the handle is for.
                handle = OpenProcess(PROCESS_TERMINATE, FALSE, process);
            }
            wordProcess_.reset(handle);
        }
    }

    // Runs on the watch's thread: ends Word, which ends the call that waits for it, and cancels
    // the call should Word's process be unknown.
    void endHungWord() {
        if (wordProcess_.get() != nullptr) {
            TerminateProcess(wordProcess_.get(), 1);
            return;
        }
        CoCancelCall(thread_, 0);
    }

    Object firstDocument() const {
        Object document =
            application_.object(application_.property(L"Documents")
                                    .call(L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                          arguments(Variant(short{1})), {}));
        if (!document) {
            throw OfficeFailure("");
        }
        return document;
    }

    // Goes last, once Word has ended and let go of its files.
    SaveFolder saveFolder_;
    ComApartment apartment_;
    const DWORD thread_;
    // Outlives the watch, whose thread may still be ending Word.
    ProcessHandle wordProcess_;
    OfficeCallWatch watch_;
    WordMessageFilter filter_;
    Object application_;
    bool quitDone_ = false;
    const WordModelOffice office_;
};

std::unique_ptr<OfficeAutomation> startWordModelOffice(const WordModelOffice& office,
                                                       std::chrono::milliseconds callPatience) {
    auto automation = std::make_unique<WordAutomation>(office, callPatience);
    if (!automation->start()) {
        return nullptr;
    }
    return automation;
}

}  // namespace

std::unique_ptr<OfficeAutomation> startWord(std::chrono::milliseconds callPatience) {
    return startWordModelOffice(
        {"Microsoft Word", wordApplicationClass, wordApplicationInterface, L"OpusApp"},
        callPatience);
}

std::unique_ptr<OfficeAutomation> startWpsWriter(std::chrono::milliseconds callPatience) {
    for (const wchar_t* name : wpsApplicationNames) {
        CLSID applicationClass;
        if (FAILED(CLSIDFromProgID(name, &applicationClass))) {
            continue;
        }
        // A name left behind by a removed version may name a class no longer registered.
        if (auto wps = startWordModelOffice({"WPS文字", applicationClass, IID_IDispatch, nullptr},
                                            callPatience)) {
            return wps;
        }
    }
    return nullptr;
}

}  // namespace velmora
