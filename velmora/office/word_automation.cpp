// Microsoft Word through its automation interface, by late binding: every call goes through
// IDispatch with the members' names, so no type library of Word is needed to build.
#include "word_automation.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "windows_text.h"

namespace velmora {
namespace {

// Word.Application and its _Application interface.
const CLSID wordApplicationClass = {
    0x000209FF, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// startWord asks CoCreateInstance for exactly this interface and keeps what it returns as the
// IDispatch pointer that Object calls through.
const IID wordApplicationInterface = {
    0x00020970, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// These values reach Word as VT_I2 numbers through Variant(short), the only integer constructor
// Variant has, so they are kept as short.
constexpr short goToBookmarkItem = -1;   // WdGoToItem.wdGoToBookmark
constexpr short wordDocumentFormat = 0;  // WdSaveFormat.wdFormatDocument
constexpr short doNotSaveChanges = 0;    // WdSaveOptions.wdDoNotSaveChanges
constexpr short pdfFormat = 17;          // WdExportFormat.wdExportFormatPDF

// A VARIANT that owns what it holds.
class Variant {
  public:
    // VariantInit leaves the value VT_EMPTY, so VariantClear in the destructor has nothing to free
    // for a variant that was never filled, such as the answer in call.
    Variant() { VariantInit(&value_); }
    explicit Variant(const std::string& text) : Variant() {
        value_.vt = VT_BSTR;
        const std::wstring w = wideText(text);
        // The BSTR is given its length explicitly and belongs to this variant until VariantClear
        // frees it.
        value_.bstrVal = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
    }
    explicit Variant(short number) : Variant() {
        value_.vt = VT_I2;
        value_.iVal = number;
    }
    explicit Variant(bool flag) : Variant() {
        value_.vt = VT_BOOL;
        value_.boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
    }
    // The source is reset to VT_EMPTY so that only one of the two destructors clears the value;
    // this move is what lets a std::vector of Variant grow.
    Variant(Variant&& other) noexcept : value_(other.value_) { VariantInit(&other.value_); }
    Variant& operator=(Variant&&) = delete;
    Variant(const Variant&) = delete;
    ~Variant() { VariantClear(&value_); }

    VARIANT* get() { return &value_; }

    // The object the variant holds, handed over to the caller.
    IDispatch* takeObject() {
        // Anything that is not a non-null object stays in the variant and is cleared with it, and
        // the caller gets null.
        if (value_.vt != VT_DISPATCH || value_.pdispVal == nullptr) {
            return nullptr;
        }
        IDispatch* object = value_.pdispVal;
        // Marking the variant empty without Release hands its reference to the caller; the
        // destructor's VariantClear then has nothing to release.
        value_.vt = VT_EMPTY;
        value_.pdispVal = nullptr;
        return object;
    }

  private:
    VARIANT value_;
};

// An automation object, released when it goes.
class Object {
  public:
    // Takes over a reference the caller already holds; no AddRef is done, so each pointer given
    // here must carry its own reference.
    explicit Object(IDispatch* object = nullptr) : object_(object) {}
    Object(Object&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Object& operator=(Object&& other) noexcept {
        // After the swap, the pointer this object held leaves with `other` and is released when
        // that object is destroyed.
        std::swap(object_, other.object_);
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
        // Gives an empty Object when the property is not an object; any call on it then throws,
        // which the surrounding wordStep rewords.
        return Object(call(name, DISPATCH_PROPERTYGET, {}, {}).takeObject());
    }

    // Calls a method. Positional arguments come in the order the method declares them; when
    // names are given, each argument is passed by its name instead and the others are omitted.
    Variant call(const wchar_t* member, WORD kind, std::vector<Variant> arguments,
                 const std::vector<const wchar_t*>& argumentNames) const {
        if (object_ == nullptr) {
            throw OfficeFailure("");
        }
        // GetIDsOfNames resolves the member and its argument names in one request: ids[0] is the
        // member, the rest follow argumentNames in order.
        std::vector<LPOLESTR> names{const_cast<LPOLESTR>(member)};
        for (const wchar_t* name : argumentNames) {
            names.push_back(const_cast<LPOLESTR>(name));
        }
        std::vector<DISPID> ids(names.size());
        HRESULT result =
            object_->GetIDsOfNames(IID_NULL, names.data(), static_cast<UINT>(names.size()),
                                   LOCALE_USER_DEFAULT, ids.data());
        if (FAILED(result)) {
            throw OfficeFailure("Microsoft Word 不支持所需的操作。");
        }
        // IDispatch takes the arguments last first.
        std::vector<VARIANT> reversed;
        // These are shallow copies: the strings stay owned by `arguments`, which outlives Invoke,
        // so nothing is freed twice. For ExportAsFixedFormat, (path, pdfFormat) becomes
        // {pdfFormat, path}.
        for (auto a = arguments.rbegin(); a != arguments.rend(); ++a) {
            reversed.push_back(*a->get());
        }
        std::vector<DISPID> namedIds(ids.begin() + 1, ids.end());
        // Named DISPIDs are reversed too, so that rgdispidNamedArgs[i] names rgvarg[i]; every call
        // here gives as many names as arguments. For GoTo, {What, Name} becomes {Name, What}
        // beside {name, goToBookmarkItem}.
        std::reverse(namedIds.begin(), namedIds.end());
        DISPPARAMS parameters{reversed.data(), namedIds.empty() ? nullptr : namedIds.data(),
                              static_cast<UINT>(reversed.size()),
                              static_cast<UINT>(namedIds.size())};
        Variant answer;
        EXCEPINFO exception{};
        UINT badArgument = 0;
        result = object_->Invoke(ids[0], IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters,
                                 answer.get(), &exception, &badArgument);
        // Invoke may fill these strings on failure; they start null from the zero initialisation,
        // and SysFreeString does nothing with null, so they are freed on every path.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        SysFreeString(exception.bstrHelpFile);
        if (FAILED(result)) {
            throw OfficeFailure("");
        }
        return answer;
    }

  private:
    IDispatch* object_;
};

std::vector<Variant> arguments() {
    return {};
}

template <typename... Values>
std::vector<Variant> arguments(Values&&... values) {
    // Variant can only be moved, so the values are pushed one by one; a braced list would have to
    // copy them out of an initializer_list.
    std::vector<Variant> list;
    (list.push_back(std::forward<Values>(values)), ...);
    return list;
}

// Runs a step and words its failure for the operator.
template <typename Step>
auto wordStep(const std::string& failure, Step step) {
    try {
        // Only OfficeFailure is reworded; any other exception passes through unchanged, and so
        // does the step's result.
        return step();
    } catch (const OfficeFailure&) {
        throw OfficeFailure(failure);
    }
}

// COM for this thread, for as long as Word is used from it.
class ComApartment {
  public:
    // S_FALSE, for a thread already in this apartment, counts as success and still needs its own
    // CoUninitialize; a thread already set to another model is left as it is.
    ComApartment() : owned_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComApartment() {
        if (owned_) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

  private:
    bool owned_;
};

class WordAutomation final : public OfficeAutomation {
  public:
    // apartment_ is declared before application_, so members are destroyed the other way round:
    // Word's object is released before COM is uninitialised.
    WordAutomation(std::unique_ptr<ComApartment> apartment, Object application)
        : apartment_(std::move(apartment)), application_(std::move(application)) {}

    // Word has to end also when an export fails half-way; its document is then dropped.
    ~WordAutomation() override {
        // Once quit() has been called, Quit is not sent again here, even when that call failed.
        if (!quitDone_) {
            try {
                // SaveChanges with doNotSaveChanges closes Word without saving or asking about the
                // filled document.
                application_.call(L"Quit", DISPATCH_METHOD, arguments(Variant(doNotSaveChanges)),
                                  {L"SaveChanges"});
            } catch (const OfficeFailure&) {
                // Releasing the application below is all that is left to do.
            }
        }
    }

    void openDocument(const std::string& path) override {
        wordStep("无法打开报告模板：" + path, [&] {
            application_.property(L"Documents")
                .call(L"Open", DISPATCH_METHOD, arguments(Variant(path)), {});
        });
    }

    void goToBookmark(const std::string& name) override {
        wordStep("报告模板中缺少书签 " + name + "。", [&] {
            // Moves Word's selection to the bookmark, which is where typeText then writes;
            // goToBookmark therefore has to come before the text meant for that bookmark.
            application_.property(L"Selection")
                .call(L"GoTo", DISPATCH_METHOD, arguments(Variant(goToBookmarkItem), Variant(name)),
                      {L"What", L"Name"});
        });
    }

    void typeText(const std::string& text) override {
        wordStep("无法在报告中写入文字。", [&] {
            application_.property(L"Selection")
                .call(L"TypeText", DISPATCH_METHOD, arguments(Variant(text)), {});
        });
    }

    void saveFirstDocumentAs(const std::string& path) override {
        wordStep("无法保存试验报告：" + path, [&] {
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
        wordStep("无法将试验报告保存为 PDF：" + path, [&] {
            firstDocument().call(L"ExportAsFixedFormat", DISPATCH_METHOD,
                                 arguments(Variant(path), Variant(pdfFormat)),
                                 {L"OutputFileName", L"ExportFormat"});
        });
    }

    void closeDocuments() override {
        wordStep("无法关闭已填写的试验报告。", [&] {
            application_.property(L"Documents")
                .call(L"Close", DISPATCH_METHOD, arguments(Variant(doNotSaveChanges)),
                      {L"SaveChanges"});
        });
    }

    void quit() override {
        // Set before the call so the destructor does not try Quit a second time when this one
        // throws.
        quitDone_ = true;
        wordStep("无法关闭 Microsoft Word。",
                 [&] { application_.call(L"Quit", DISPATCH_METHOD, arguments(), {}); });
    }

  private:
    Object firstDocument() const {
        // Item is invoked with both method and property-get flags; index 1 is the first entry,
        // Word's collections counting from 1.
        Object document(application_.property(L"Documents")
                            .call(L"Item", DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                  arguments(Variant(short{1})), {})
                            .takeObject());
        if (!document) {
            // No document at all is reported with an empty message that the calling wordStep
            // replaces.
            throw OfficeFailure("");
        }
        return document;
    }

    std::unique_ptr<ComApartment> apartment_;
    Object application_;
    bool quitDone_ = false;
};

}  // namespace

std::unique_ptr<OfficeAutomation> startWord() {
    // COM is set up before CoCreateInstance; on the early return or the throw, the apartment's
    // destructor undoes it again.
    auto apartment = std::make_unique<ComApartment>();
    IDispatch* application = nullptr;
    const HRESULT result =
        CoCreateInstance(wordApplicationClass, nullptr, CLSCTX_LOCAL_SERVER,
                         wordApplicationInterface, reinterpret_cast<void**>(&application));
    // An unregistered class gives nullptr instead of an error, leaving the caller to go on without
    // Word.
    if (result == REGDB_E_CLASSNOTREG) {
        return nullptr;
    }
    if (FAILED(result) || application == nullptr) {
        throw OfficeFailure("无法启动 Microsoft Word。");
    }
    return std::make_unique<WordAutomation>(std::move(apartment), Object(application));
}

}  // namespace velmora
