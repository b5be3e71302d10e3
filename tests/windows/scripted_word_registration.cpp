/*
 * Registers a scripted Word with COM for as long as test objects live. WordInterfaceRegistration
 * builds a type library that describes _Application as a dispinterface over IDispatch, writes it
 * to the given file and registers it for the current user. Its destructor unregisters the library,
 * deletes the file and uninitialises COM. ScriptedWordRegistration writes LocalServer32 values
 * under the classes root, either under Word's class or under a class of its own reached through a
 * class name. It keeps each key it made so its destructor can delete them. A failing step throws
 * std::runtime_error.
 */
#include "windows/scripted_word_registration.h"

#include <objbase.h>
#include <oleauto.h>
#include <windows.h>

#include <stdexcept>

#include "windows/scripted_word/scripted_word_ids.h"

// Documented in oleauto.h since Windows Vista, missing from mingw-w64's headers.
extern "C" {
HRESULT WINAPI RegisterTypeLibForUser(ITypeLib* library, OLECHAR* fullPath, OLECHAR* helpFolder);
HRESULT WINAPI UnRegisterTypeLibForUser(REFGUID library, WORD majorVersion, WORD minorVersion,
                                        LCID locale, SYSKIND system);
}

namespace velmora::testing {
namespace {

using scripted_word::scriptedWpsClass;
using scripted_word::wordApplicationInterface;

// The library of the stand-in's one interface, and OLE Automation's own (stdole2), which
// describes IDispatch.
const GUID scriptedWordLibrary = {
    0x5c3a0e61, 0x8f2d, 0x4b7e, {0x9a, 0x41, 0x2d, 0x6e, 0x0b, 0x73, 0xc5, 0x18}};
const GUID oleAutomationLibrary = {
    0x00020430, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// Under the classes root: Wine looks up a local server there only, not among the user's classes.
const wchar_t* const wordClassKey = L"CLSID\\{000209FF-0000-0000-C000-000000000046}";

// HRESULT is a signed LONG and failure codes have the top bit set, so the code appears in the
// message as a negative decimal number.
void check(HRESULT result, const char* step) {
    if (FAILED(result)) {
        throw std::runtime_error(std::string(step) + " failed: " + std::to_string(result));
    }
}

// Holds one COM reference and releases it on scope exit, so a throw from check partway through
// leaks nothing. Callers pass &object as the out parameter.
template <typename Interface>
struct Released {
    Interface* object = nullptr;
    ~Released() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

// _Application as a dispinterface: IDispatch and nothing more, which is all COM needs to carry
// the calls the backend makes by name.
void writeTypeLibrary(const std::filesystem::path& file) {
    Released<ICreateTypeLib2> library;
    check(CreateTypeLib2(SYS_WIN64, file.c_str(), &library.object), "CreateTypeLib2");
    check(library.object->SetGuid(scriptedWordLibrary), "SetGuid");
    check(library.object->SetVersion(1, 0), "SetVersion");
    check(library.object->SetName(const_cast<LPOLESTR>(L"ScriptedWord")), "SetName");
    Released<ICreateTypeInfo> application;
    check(library.object->CreateTypeInfo(const_cast<LPOLESTR>(L"_Application"), TKIND_DISPATCH,
                                         &application.object),
          "CreateTypeInfo");
    check(application.object->SetGuid(wordApplicationInterface), "SetGuid");
    Released<ITypeLib> oleAutomation;
    // Loads stdole2 version 2.0 with locale 0 from the registry, where IDispatch's type info comes
    // from.
    check(LoadRegTypeLib(oleAutomationLibrary, 2, 0, 0, &oleAutomation.object), "LoadRegTypeLib");
    Released<ITypeInfo> dispatch;
    check(oleAutomation.object->GetTypeInfoOfGuid(IID_IDispatch, &dispatch.object),
          "GetTypeInfoOfGuid");
    HREFTYPE dispatchReference = 0;
    check(application.object->AddRefTypeInfo(dispatch.object, &dispatchReference),
          "AddRefTypeInfo");
    // Index 0 makes IDispatch the base of the dispinterface. LayOut must succeed before
    // SaveAllChanges writes the file.
    check(application.object->AddImplType(0, dispatchReference), "AddImplType");
    check(application.object->LayOut(), "LayOut");
    check(library.object->SaveAllChanges(), "SaveAllChanges");
}

void setClassesValue(const std::wstring& key, const std::wstring& value) {
    const LSTATUS status =
        RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REG_SZ, value.c_str(),
                        static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        throw std::runtime_error("cannot register the scripted Word: " + std::to_string(status));
    }
}

}  // namespace

WordInterfaceRegistration::WordInterfaceRegistration(const std::filesystem::path& typeLibraryFile)
    : file_(typeLibraryFile) {
    // COM is initialised on this thread and uninitialised in the destructor, so the object must be
    // destroyed on the thread that built it.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    writeTypeLibrary(file_);
    Released<ITypeLib> library;
    // REGKIND_NONE loads the library without registering it; RegisterTypeLibForUser then registers
    // it under the user alone.
    check(LoadTypeLibEx(file_.c_str(), REGKIND_NONE, &library.object), "LoadTypeLibEx");
    check(RegisterTypeLibForUser(library.object, const_cast<LPOLESTR>(file_.c_str()), nullptr),
          "RegisterTypeLibForUser");
}

WordInterfaceRegistration::~WordInterfaceRegistration() {
    // Version 1.0, locale 0 and SYS_WIN64 match what writeTypeLibrary set. Results are ignored so
    // destruction never throws.
    UnRegisterTypeLibForUser(scriptedWordLibrary, 1, 0, 0, SYS_WIN64);
    std::error_code ignored;
    std::filesystem::remove(file_, ignored);
    CoUninitialize();
}

ScriptedWordRegistration::ScriptedWordRegistration(const std::wstring& commandLine)
    : keys_{wordClassKey} {
    setClassesValue(keys_.back() + L"\\LocalServer32", commandLine);
}

ScriptedWordRegistration::ScriptedWordRegistration(const std::wstring& commandLine,
                                                   const std::wstring& wpsClassName) {
    // 39 wide characters hold a braced GUID's 38 characters plus the terminator.
    wchar_t wpsClass[39];
    StringFromGUID2(scriptedWpsClass, wpsClass, 39);
    keys_.push_back(std::wstring(L"CLSID\\") + wpsClass);
    setClassesValue(keys_.back() + L"\\LocalServer32", commandLine);
    // The class name's CLSID default value points at the class above, so a lookup by that name
    // reaches the scripted program.
    keys_.push_back(wpsClassName);
    setClassesValue(keys_.back() + L"\\CLSID", wpsClass);
}

ScriptedWordRegistration::~ScriptedWordRegistration() {
    // Each key is deleted with all its subkeys; failures are ignored.
    for (const std::wstring& key : keys_) {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str());
    }
}

}  // namespace velmora::testing
