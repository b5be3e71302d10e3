// A scripted stand-in for Microsoft Word: a COM local server registered under Word's class, which
// answers through IDispatch just the members the Word backend calls, records every call with its
// arguments, and misbehaves as its command line asks. With --as-wps it stands in for WPS Writer
// instead, under a class of its own and without Word's window class. Registered by the tests in
// their Wine prefix; COM starts it with "-Embedding" appended.
//
//   scripted_word.exe --log FILE [--as-wps] [--busy N|forever] [--hang-in MEMBER]
//                     [--die-in MEMBER] [--refuse-quit] [--missing-bookmark NAME]
#include <objbase.h>
#include <oleauto.h>
#include <shellapi.h>
#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "call_log.h"
#include "scripted_word_ids.h"

namespace scripted_word {
namespace {

// The command line's instructions. The Word struct keeps its own copy, because busy() counts its
// busyCalls down.
struct Script {
    std::wstring log;
    int busyCalls = 0;  // calls answered "busy" before the first is served; -1: all of them
    std::wstring hangIn;
    std::wstring dieIn;
    bool refuseQuit = false;
    bool asWps = false;
    std::string missingBookmark;
};

// An option that takes a value consumes the next argument, and an unknown one is skipped alone, so
// -Embedding or a flag does not shift the pairs. An option with nothing after it is ignored. The
// two flags are found by a second pass over every argument, which also catches one given as
// another option's value.
Script readScript() {
    Script script;
    int count = 0;
    wchar_t** args = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; i + 1 < count; ++i) {
        const std::wstring option = args[i];
        const std::wstring value = args[i + 1];
        if (option == L"--log") {
            script.log = value;
        } else if (option == L"--busy") {
            // forever becomes -1. Any other value goes through std::stoi, which throws on text
            // that is not a number.
            script.busyCalls = value == L"forever" ? -1 : std::stoi(value);
        } else if (option == L"--hang-in") {
            script.hangIn = value;
        } else if (option == L"--die-in") {
            script.dieIn = value;
        } else if (option == L"--missing-bookmark") {
            script.missingBookmark = utf8(value);
        } else {
            continue;
        }
        ++i;
    }
    for (int i = 1; i < count; ++i) {
        script.refuseQuit = script.refuseQuit || std::wstring(args[i]) == L"--refuse-quit";
        script.asWps = script.asWps || std::wstring(args[i]) == L"--as-wps";
    }
    // The array from CommandLineToArgvW is one block that LocalFree releases.
    LocalFree(args);
    return script;
}

// Everything one instance of the stand-in holds.
struct Word {
    // The state shared by every automation object of the process. Each object holds a reference to
    // it, so what Documents.Open stores is what Selection.TypeText and Document.SaveAs later see.
    explicit Word(const Script& scriptRead) : script(scriptRead), log(scriptRead.log) {}

    Script script;
    CallLog log;
    HWND window = nullptr;
    // Returned by a get of AutomationSecurity until a put replaces it.
    long automationSecurity = 1;
    // Both the window's title and what a get of Caption returns.
    std::wstring caption = L"Microsoft Word";
    bool documentOpen = false;
    std::string document;  // the opened file's bytes
    std::string typed;     // the texts typed into it, one per line
    // Set by Factory::CreateInstance. The timer in wmain reads it to tell a process that was never
    // asked for an Application.
    bool made = false;     // an Application was asked of it
};

// COM under Wine now and then starts a server for an activation it then gives up on. Such a Word
// is asked for nothing, and ends after this, lest it hold the test runner's output open for good.
constexpr UINT unaskedPatienceMs = 20000;

// Word's members and the names of their arguments, all in one table of dispatch ids.
const wchar_t* const knownNames[] = {L"AutomationSecurity",
                                     L"Caption",
                                     L"Documents",
                                     L"Selection",
                                     L"Quit",
                                     L"Open",
                                     L"Close",
                                     L"Item",
                                     L"GoTo",
                                     L"TypeText",
                                     L"SaveAs",
                                     L"ExportAsFixedFormat",
                                     L"What",
                                     L"Name",
                                     L"SaveChanges",
                                     L"OutputFileName",
                                     L"ExportFormat",
                                     L"FileName",
                                     L"Text"};

// Names are compared through this, so members and argument names match whatever case the caller
// used.
std::wstring lowerCase(std::wstring text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](wchar_t c) { return std::towlower(c); });
    return text;
}

// The id is the name's position in knownNames plus one, e.g. Documents is 3 and Text is 19.
// Argument names resolve through the same table, so FileName is 18. A name not in the table gets
// DISPID_UNKNOWN.
DISPID idOf(const wchar_t* name) {
    for (std::size_t i = 0; i < std::size(knownNames); ++i) {
        if (lowerCase(knownNames[i]) == lowerCase(name)) {
            return static_cast<DISPID>(i + 1);
        }
    }
    return DISPID_UNKNOWN;
}

// The inverse of idOf, giving the table's spelling. An id outside 1 to 19 becomes "?", which is
// how that call is logged and matched.
std::wstring nameOf(DISPID id) {
    return id >= 1 && static_cast<std::size_t>(id) <= std::size(knownNames) ? knownNames[id - 1]
                                                                            : L"?";
}

// One call as Word's object model sees it: arguments by position, then by name, in the order
// the caller wrote them.
struct Call {
    std::wstring member;
    // The DISPATCH_ flags exactly as Invoke received them.
    WORD kind;
    std::vector<const VARIANT*> positional;
    std::vector<std::pair<std::wstring, const VARIANT*>> named;

    // A named argument is looked up first, so it wins over a position; nullptr when neither is
    // given. Open("a.doc") finds FileName at position 0, and Open(FileName:="a.doc") finds it by
    // name.
    const VARIANT* argument(std::size_t position, const wchar_t* name) const {
        for (const auto& [argumentName, value] : named) {
            if (lowerCase(argumentName) == lowerCase(name)) {
                return value;
            }
        }
        return position < positional.size() ? positional[position] : nullptr;
    }
};

// A put logs as Application.Caption = "x", with the value taken from the first named argument,
// which Invoke names value. A call without the method flag logs just Object.Member. A method lists
// positional arguments, then named ones as name:=value, e.g. Documents.Open("r.doc") or
// Document.SaveAs(FileName:="r.doc").
std::string logLine(const std::wstring& object, const Call& call) {
    std::string line = utf8(object) + "." + utf8(call.member);
    if (call.kind & DISPATCH_PROPERTYPUT) {
        return line + " = " + variantText(*call.named.front().second);
    }
    if (!(call.kind & DISPATCH_METHOD)) {
        return line;
    }
    std::string arguments;
    for (const VARIANT* value : call.positional) {
        arguments += (arguments.empty() ? "" : ", ") + variantText(*value);
    }
    for (const auto& [name, value] : call.named) {
        arguments += (arguments.empty() ? "" : ", ") + utf8(name) + ":=" + variantText(*value);
    }
    return line + "(" + arguments + ")";
}

// Any variant the system can convert to a string is accepted, so a number passed as FileName still
// reads as text. A missing argument or a failed conversion gives an empty string.
std::wstring text(const VARIANT* value) {
    VARIANT converted;
    VariantInit(&converted);
    if (value == nullptr ||
        FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_BSTR))) {
        return {};
    }
    std::wstring result(converted.bstrVal, SysStringLen(converted.bstrVal));
    VariantClear(&converted);
    return result;
}

// Likewise for a 32-bit integer: the string 1 reads as 1, and a missing or unconvertible argument
// gives 0, which Documents.Item then rejects.
long number(const VARIANT* value) {
    VARIANT converted;
    VariantInit(&converted);
    if (value == nullptr ||
        FAILED(VariantChangeType(&converted, const_cast<VARIANT*>(value), 0, VT_I4))) {
        return 0;
    }
    return converted.lVal;
}

// An error as Word raises it, with its description.
HRESULT raise(EXCEPINFO* exception, const wchar_t* description) {
    // Without an EXCEPINFO the HRESULT alone reports the error. With one, the source and
    // description strings pass to the caller, who frees them.
    if (exception != nullptr) {
        *exception = {};
        exception->bstrSource = SysAllocString(L"Microsoft Word");
        exception->bstrDescription = SysAllocString(description);
        exception->scode = DISP_E_EXCEPTION;
    }
    return DISP_E_EXCEPTION;
}

// The path goes through std::filesystem::path, so wide names such as the tests' Chinese folders
// survive. The file is truncated to exactly these bytes. False when the stream failed, including a
// path that could not be opened.
bool writeFile(const std::wstring& path, const std::string& bytes) {
    std::ofstream file(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

// An automation object of the stand-in: IDispatch by names, the calls recorded and scripted.
class Automation : public IDispatch {
  public:
    // name_ prefixes every log line. The count starts at 0, so the creator's first AddRef makes it
    // 1.
    Automation(Word& word, std::wstring name) : word_(word), name_(std::move(name)) {}
    virtual ~Automation() = default;

    // answersTo lets a subclass accept one more interface id. Every accepted id is handed out as
    // the same IDispatch pointer with one more reference.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) || answersTo(id)) {
            *object = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
    // The count is not atomic; the apartment-threaded server receives calls on its one thread.
    // lastReleased runs before delete, while the object is whole. left is returned because the
    // member is gone by then.
    ULONG STDMETHODCALLTYPE Release() override {
        const long left = --references_;
        if (left == 0) {
            lastReleased();
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // No type information is offered: the count is 0 and every index is refused, so callers must
    // resolve names through GetIDsOfNames.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override {
        return DISP_E_BADINDEX;
    }
    // The busy check here spends one busy call too, so a lookup followed by an Invoke uses two.
    // Every name gets an id, but a single unknown one makes the whole result DISP_E_UNKNOWNNAME.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (busy()) {
            return RPC_E_SERVERCALL_RETRYLATER;
        }
        HRESULT result = S_OK;
        for (UINT i = 0; i < count; ++i) {
            ids[i] = idOf(names[i]);
            if (ids[i] == DISPID_UNKNOWN) {
                result = DISP_E_UNKNOWNNAME;
            }
        }
        return result;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID, LCID, WORD kind, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception, UINT*) override {
        if (busy()) {
            return RPC_E_SERVERCALL_RETRYLATER;
        }
        Call call{nameOf(member), kind, {}, {}};
        // DISPPARAMS stores arguments last-first, with the named ones in the lowest slots. With
        // cArgs 3 and cNamedArgs 1, the positional arguments are rgvarg[2] then rgvarg[1], in the
        // caller's order, and rgvarg[0] is the named one.
        for (UINT i = parameters->cArgs; i > parameters->cNamedArgs; --i) {
            call.positional.push_back(&parameters->rgvarg[i - 1]);
        }
        // Each named slot pairs with its dispatch id. A put's value carries DISPID_PROPERTYPUT and
        // is named value.
        for (UINT i = parameters->cNamedArgs; i > 0; --i) {
            const DISPID name = parameters->rgdispidNamedArgs[i - 1];
            call.named.emplace_back(name == DISPID_PROPERTYPUT ? L"value" : nameOf(name),
                                    &parameters->rgvarg[i - 1]);
        }
        // Logged before --die-in or --hang-in act, so the log ends with the member that killed or
        // froze the process.
        word_.log.write(logLine(name_, call));
        // Exit status 3, with no Quit, no revoke and no ended line. --hang-in blocks the only
        // thread, so no later call or message is served.
        if (call.member == word_.script.dieIn) {
            TerminateProcess(GetCurrentProcess(), 3);
        }
        if (call.member == word_.script.hangIn) {
            Sleep(INFINITE);
        }
        // When the caller wants no result, a handed object lands in this local variant, and
        // VariantClear releases it.
        VARIANT ignored;
        VariantInit(&ignored);
        VARIANT* answer = result != nullptr ? result : &ignored;
        const HRESULT outcome = serve(call, *answer, exception);
        VariantClear(&ignored);
        return outcome;
    }

  protected:
    // The subclasses' hooks: one more interface id, a step before self-deletion, and the answer to
    // a call already logged and past the script's checks.
    virtual bool answersTo(REFIID) const { return false; }
    virtual void lastReleased() {}
    virtual HRESULT serve(const Call& call, VARIANT& answer, EXCEPINFO* exception) = 0;

    // The new object's count goes from 0 to 1, and that reference belongs to the answer variant.
    static void hand(VARIANT& answer, Automation* object) {
        answer.vt = VT_DISPATCH;
        answer.pdispVal = object;
        object->AddRef();
    }

    Word& word_;

  private:
    // Word busy at an earlier task rejects every call until it is done.
    bool busy() {
        // A positive count is spent one per rejected call: --busy 2 refuses the first two calls,
        // lookups included, and serves the third. -1 never runs down. Each refusal is logged as
        // busy.
        if (word_.script.busyCalls == 0) {
            return false;
        }
        if (word_.script.busyCalls > 0) {
            --word_.script.busyCalls;
        }
        word_.log.write("busy");
        return true;
    }

    std::wstring name_;
    long references_ = 0;
};

// Handed out by Open and by Item. It keeps no state of its own and reads the shared bytes and
// typed texts, so every instance sees the same document.
class Document final : public Automation {
  public:
    explicit Document(Word& word) : Automation(word, L"Document") {}

  private:
    // SaveAs writes the opened file's bytes followed by the typed texts, and raises when the file
    // cannot be written. ExportAsFixedFormat writes only the typed lines between %PDF-1.4 and
    // %%EOF lines, whatever ExportFormat asks.
    HRESULT serve(const Call& call, VARIANT&, EXCEPINFO* exception) override {
        if (call.member == L"SaveAs") {
            if (!writeFile(text(call.argument(0, L"FileName")), word_.document + word_.typed)) {
                return raise(exception, L"Word cannot save this file.");
            }
            return S_OK;
        }
        if (call.member == L"ExportAsFixedFormat") {
            writeFile(text(call.argument(0, L"OutputFileName")),
                      "%PDF-1.4\n" + word_.typed + "%%EOF\n");
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

class Documents final : public Automation {
  public:
    explicit Documents(Word& word) : Automation(word, L"Documents") {}

  private:
    // Open reads the whole file and starts with nothing typed, replacing any document opened
    // before. Item answers only index 1, and only while a document is open. Close clears the
    // document without saving, whatever SaveChanges says.
    HRESULT serve(const Call& call, VARIANT& answer, EXCEPINFO* exception) override {
        if (call.member == L"Open") {
            std::ifstream file(std::filesystem::path(text(call.argument(0, L"FileName"))),
                               std::ios::binary);
            if (!file) {
                return raise(exception, L"Sorry, we couldn't find your file.");
            }
            word_.document.assign(std::istreambuf_iterator<char>(file), {});
            word_.typed.clear();
            word_.documentOpen = true;
            hand(answer, new Document(word_));
            return S_OK;
        }
        if (call.member == L"Item") {
            if (!word_.documentOpen || number(call.argument(0, L"Index")) != 1) {
                return raise(exception, L"The requested member of the collection does not exist.");
            }
            hand(answer, new Document(word_));
            return S_OK;
        }
        if (call.member == L"Close") {
            word_.documentOpen = false;
            word_.typed.clear();
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

class Selection final : public Automation {
  public:
    explicit Selection(Word& word) : Automation(word, L"Selection") {}

  private:
    // The bookmark name is read at the fourth position or by name. Only the name given by
    // --missing-bookmark fails; any other succeeds without moving anything. TypeText appends each
    // text and a newline, keeping the order typed.
    HRESULT serve(const Call& call, VARIANT&, EXCEPINFO* exception) override {
        if (call.member == L"GoTo") {
            if (utf8(text(call.argument(3, L"Name"))) == word_.script.missingBookmark) {
                return raise(exception, L"This bookmark does not exist.");
            }
            return S_OK;
        }
        if (call.member == L"TypeText") {
            word_.typed += utf8(text(call.argument(0, L"Text"))) + "\n";
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

class Application final : public Automation {
  public:
    explicit Application(Word& word) : Automation(word, L"Application") {}

  private:
    // Besides IUnknown and IDispatch, the Application answers wordApplicationInterface.
    bool answersTo(REFIID id) const override { return IsEqualIID(id, wordApplicationInterface); }

    // A Word whose last user let go without Quit ends as well.
    void lastReleased() override { PostQuitMessage(0); }

    // The put flag picks set or get. A put's value is the first named argument. A Caption put also
    // retitles the window, so a search by caption sees it. Documents and Selection hand out a new
    // object on each call, all sharing the Word struct.
    HRESULT serve(const Call& call, VARIANT& answer, EXCEPINFO* exception) override {
        const bool put = call.kind & DISPATCH_PROPERTYPUT;
        if (call.member == L"AutomationSecurity") {
            if (put) {
                word_.automationSecurity = number(call.named.front().second);
            } else {
                answer.vt = VT_I4;
                answer.lVal = word_.automationSecurity;
            }
            return S_OK;
        }
        if (call.member == L"Caption") {
            if (put) {
                word_.caption = text(call.named.front().second);
                SetWindowTextW(word_.window, word_.caption.c_str());
            } else {
                answer.vt = VT_BSTR;
                answer.bstrVal = SysAllocString(word_.caption.c_str());
            }
            return S_OK;
        }
        if (call.member == L"Documents") {
            hand(answer, new Documents(word_));
            return S_OK;
        }
        if (call.member == L"Selection") {
            hand(answer, new Selection(word_));
            return S_OK;
        }
        if (call.member == L"Quit") {
            if (word_.script.refuseQuit) {
                return raise(exception, L"Word cannot quit while a dialog box is open.");
            }
            // Posting WM_QUIT lets this call's reply go back before the message loop in wmain
            // ends.
            PostQuitMessage(0);
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    }
};

// Makes one Word per start, as Word does for automation.
class Factory final : public IClassFactory {
  public:
    // Lives on the stack of wmain, so its counts are fixed and it never deletes itself.
    explicit Factory(Word& word) : word_(word) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IClassFactory)) {
            *object = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
        if (outer != nullptr) {
            return CLASS_E_NOAGGREGATION;
        }
        // Set before anything can fail, so the timer counts even a refused activation as asked.
        word_.made = true;
        // The count goes 0, then 1 on AddRef, 2 if QueryInterface accepts, and back to 1 for the
        // caller. On a refused id it drops to 0, and the Application deletes itself, posting quit.
        auto* application = new Application(word_);
        application->AddRef();
        const HRESULT result = application->QueryInterface(id, object);
        application->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

  private:
    Word& word_;
};

}  // namespace
}  // namespace scripted_word

int wmain() {
    using namespace scripted_word;
    const Script script = readScript();
    Word word(script);
    // The first line holds this process id; the tests read it back to wait for and end this
    // process.
    word.log.write("started " + std::to_string(GetCurrentProcessId()));

    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        return 1;
    }
    // Word's main window, by whose class and caption the backend finds Word's process; WPS's is
    // found by its caption alone.
    const wchar_t* const windowClassName = script.asWps ? L"ScriptedWps" : L"OpusApp";
    WNDCLASSW windowClass{};
    // The window only has to exist and be found, so the default procedure handles everything.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = windowClassName;
    RegisterClassW(&windowClass);
    word.window = CreateWindowExW(0, windowClassName, word.caption.c_str(), WS_OVERLAPPEDWINDOW, 0,
                                  0, 100, 100, nullptr, nullptr, windowClass.hInstance, nullptr);

    Factory factory(word);
    DWORD registration = 0;
    // With REGCLS_SINGLEUSE the class object serves one activation, so each later activation
    // starts another process. A failed registration is logged and exits with 1.
    if (FAILED(CoRegisterClassObject(script.asWps ? scriptedWpsClass : wordApplicationClass,
                                     &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE,
                                     &registration))) {
        word.log.write("class not registered");
        return 1;
    }
    // Without a window, WM_TIMER arrives in the thread's queue with this id in wParam and is
    // caught before dispatch. After 20 s it fires once: with no Application made the loop ends,
    // and otherwise serving goes on.
    const UINT_PTR unaskedTimer = SetTimer(nullptr, 0, unaskedPatienceMs, nullptr);
    MSG message;
    // GetMessageW returns 0 on WM_QUIT, from Quit or the last release, and -1 on error; either
    // ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && message.wParam == unaskedTimer) {
            KillTimer(nullptr, unaskedTimer);
            if (!word.made) {
                word.log.write("never asked");
                break;
            }
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // After the loop: no further activations, the window is gone, and ended is the log's last
    // line.
    CoRevokeClassObject(registration);
    DestroyWindow(word.window);
    word.log.write("ended");
    CoUninitialize();
    return 0;
}
