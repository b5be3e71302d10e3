#pragma once

#include <filesystem>
#include <string>

namespace velmora::testing {

// The type library that lets COM hand Word's _Application interface from one process to another
// as a plain IDispatch, as Word's own type library does; registered for the user while the object
// lives. Without it COM cannot start any Word, scripted or not, under that interface.
class WordInterfaceRegistration {
  public:
    explicit WordInterfaceRegistration(const std::filesystem::path& typeLibraryFile);
    ~WordInterfaceRegistration();
    WordInterfaceRegistration(const WordInterfaceRegistration&) = delete;
    WordInterfaceRegistration& operator=(const WordInterfaceRegistration&) = delete;

  private:
    std::filesystem::path file_;
};

// The scripted Word registered under Word's class while the object lives; COM
// starts it with the command line given (the program and its script).
class ScriptedWordRegistration {
  public:
    explicit ScriptedWordRegistration(const std::wstring& commandLine);
    ~ScriptedWordRegistration();
    ScriptedWordRegistration(const ScriptedWordRegistration&) = delete;
    ScriptedWordRegistration& operator=(const ScriptedWordRegistration&) = delete;
};

}  // namespace velmora::testing
