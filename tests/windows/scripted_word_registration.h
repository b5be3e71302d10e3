#pragma once

#include <filesystem>
#include <string>
#include <vector>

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

// The scripted Word registered while the object lives; COM starts it with the command line given
// (the program and its script).
class ScriptedWordRegistration {
  public:
    // Under Word's class.
    explicit ScriptedWordRegistration(const std::wstring& commandLine);
    // As WPS Writer: the class name given ("KWPS.Application" or "WPS.Application") names the
    // stand-in's WPS class, as a WPS of that version registers its own; the command line is to
    // carry --as-wps.
    ScriptedWordRegistration(const std::wstring& commandLine, const std::wstring& wpsClassName);
    ~ScriptedWordRegistration();
    ScriptedWordRegistration(const ScriptedWordRegistration&) = delete;
    ScriptedWordRegistration& operator=(const ScriptedWordRegistration&) = delete;

  private:
    // The keys under the classes root it made, removed when it goes.
    std::vector<std::wstring> keys_;
};

}  // namespace velmora::testing
