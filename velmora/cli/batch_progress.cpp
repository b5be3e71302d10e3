/*
 * Reports a batch's progress on an error stream. On a terminal it redraws a 30-character bar in
 * place with an estimate of the time left; otherwise it writes one line per finished report.
 * advance is called once per finished report, tell prints a line above the bar, and finish ends
 * the bar's line.
 */
#include "cli/batch_progress.h"

namespace velmora {
namespace {

constexpr int barWidth = 30;
// Clears the terminal's line from the cursor on.
constexpr const char* eraseLine = "\r\x1b[K";

}  // namespace

BatchProgress::BatchProgress(std::ostream& err, int total, bool terminal, Clock::time_point start)
    : err_(err), total_(total), terminal_(terminal), start_(start) {
    if (terminal_) {
        drawBar();
    }
}

void BatchProgress::advance(const std::string& name, Clock::time_point now) {
    ++done_;
    // The time per report so far, for the reports still to come.
    const auto perReport = (now - start_) / done_;
    // Example: 2 of 5 done 60 s after start gives 30 s per report, so 90 s for the remaining 3,
    // shown as "1:30".
    left_ = minutesAndSeconds(perReport * (total_ - done_));
    if (terminal_) {
        drawBar();
    } else {
        err_ << "rcpreport: " << done_ << "/" << total_ << " " << name << "，约剩 " << left_
             << '\n';
    }
    err_.flush();
}

void BatchProgress::clear() {
    if (terminal_) {
        err_ << eraseLine;
        err_.flush();
    }
}

void BatchProgress::tell(const std::string& line) {
    if (terminal_) {
        err_ << eraseLine << line << '\n';
        drawBar();
    } else {
        err_ << line << '\n';
    }
    err_.flush();
}

void BatchProgress::finish() {
    if (terminal_) {
        err_ << '\n';
        err_.flush();
    }
}

std::string BatchProgress::minutesAndSeconds(Clock::duration duration) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration).count();
    const auto remainder = seconds % 60;
    // Example: 65 s gives "1:05"; the seconds are padded to two digits, while the minutes are not.
    return std::to_string(seconds / 60) + (remainder < 10 ? ":0" : ":") + std::to_string(remainder);
}

void BatchProgress::drawBar() {
    // An empty batch shows a full bar. For 3 of 4 done, 3 * 30 / 4 = 22 '#' and 8 '-'.
    const int filled = total_ == 0 ? barWidth : done_ * barWidth / total_;
    err_ << eraseLine << '[' << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(barWidth - filled), '-') << "] " << done_ << "/"
         << total_;
    // The estimate is shown only between the first and the last report.
    if (done_ > 0 && done_ < total_) {
        err_ << "  约剩 " << left_;
    }
    err_.flush();
}

}  // namespace velmora
