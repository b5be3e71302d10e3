#pragma once

#include <chrono>
#include <ostream>
#include <string>

namespace velmora {

// rcpreport's progress on stderr: on a terminal one bar, redrawn in place, with the count and the
// time left; elsewhere (a log, a pipe) one line per report.
class BatchProgress {
  public:
    using Clock = std::chrono::steady_clock;

    BatchProgress(std::ostream& err, int total, bool terminal,
                  Clock::time_point start = Clock::now());

    // One more report is done (written or failed); `name` says which.
    void advance(const std::string& name, Clock::time_point now = Clock::now());
    // Takes the bar off the terminal's line, for output of another stream; the next advance
    // draws it again.
    void clear();
    // A line of its own (a failure), kept above the bar.
    void tell(const std::string& line);
    // Leaves the bar, so that what follows starts on a line of its own.
    void finish();

    // "1:05", "0:07": minutes and seconds.
    static std::string minutesAndSeconds(Clock::duration duration);

  private:
    void drawBar();

    std::ostream& err_;
    int total_;
    bool terminal_;
    Clock::time_point start_;
    int done_ = 0;
    std::string left_;
};

}  // namespace velmora
