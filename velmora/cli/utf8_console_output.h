#pragma once

#include <atomic>

namespace velmora {

// A command-line program's output on Windows while the object lives: UTF-8 bytes as elsewhere, no
// CR added before LF (a CSV file must be the same file on every system), shown as UTF-8 by a
// console. The console gets its own code page back when the object goes.
class Utf8ConsoleOutput {
  public:
    Utf8ConsoleOutput();
    ~Utf8ConsoleOutput() { restore(); }
    Utf8ConsoleOutput(const Utf8ConsoleOutput&) = delete;
    Utf8ConsoleOutput& operator=(const Utf8ConsoleOutput&) = delete;

    // Gives the console its code page back now, for a process that ends without unwinding; safe
    // from any thread, and once only.
    void restore() noexcept;

  private:
    std::atomic<unsigned> consolePage_;
};

}  // namespace velmora
