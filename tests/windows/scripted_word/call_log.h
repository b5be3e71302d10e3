#pragma once

#include <oaidl.h>
#include <windows.h>

#include <string>
#include <string_view>

namespace scripted_word {

// UTF-16 from COM as UTF-8 and back.
std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);

// How a call's argument is written in the log: "text" for a string, short 1 or long 3 for
// 16- and 32-bit integers, true or false, empty for a missing one.
std::string variantText(const VARIANT& value);

// The log of every call, one line each, appended to the file at once so that it survives the
// process being ended in the middle of a call.
class CallLog {
  public:
    explicit CallLog(std::wstring path) : path_(std::move(path)) {}
    void write(const std::string& line) const;

  private:
    std::wstring path_;
};

}  // namespace scripted_word
