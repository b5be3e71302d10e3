#include <iostream>
#include <string>
#include <vector>

#include "cli/rcpdump.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "system/system_text.h"

namespace {

// The output is UTF-8 bytes as elsewhere: no CR added before LF (a CSV file must be the same
// file on every system), and a console shows it as UTF-8 while rcpdump runs.
class Utf8Output {
  public:
    Utf8Output() : consolePage_(GetConsoleOutputCP()) {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Output() { SetConsoleOutputCP(consolePage_); }
    Utf8Output(const Utf8Output&) = delete;
    Utf8Output& operator=(const Utf8Output&) = delete;

  private:
    UINT consolePage_;
};

}  // namespace

// The arguments as Windows holds them, in UTF-16: any file name comes through, whatever the
// code page.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.push_back(velmora::utf8Text(argv[i]));
    }
    const Utf8Output output;
    const int status = velmora::runRcpdump(args, std::cout, std::cerr);
    std::cout.flush();
    return status;
}

#else

int main(int argc, char* argv[]) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return velmora::runRcpdump(args, std::cout, std::cerr);
}

#endif
