#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace velmora {

// Watches a connection's statements from a thread of its own: a statement that has had no answer
// for a while is told to the operator, and one that has had none past the silence limit has its
// connection cut, as neither the server's statement timeout (which a stopped server never
// enforces) nor TCP's keepalives (which a stopped server's system still answers) would end it.
class ServerSilenceWatch {
  public:
    // `waitingFor` names what is waited for in the notice; `cut` ends the connection, so that the
    // waiting statement fails at once. Both are called on the watch's thread.
    ServerSilenceWatch(std::string waitingFor, std::function<void()> cut);
    ~ServerSilenceWatch();
    ServerSilenceWatch(const ServerSilenceWatch&) = delete;
    ServerSilenceWatch& operator=(const ServerSilenceWatch&) = delete;

    // Around each statement: once disarmed, no notice is told or cut made for it any more.
    void arm();
    void disarm();
    // Whether the connection was cut for its silence.
    bool cut() const;

    // Keeps a statement armed for its scope.
    class Statement {
      public:
        explicit Statement(ServerSilenceWatch* watch) : watch_(watch) {
            if (watch_ != nullptr) {
                watch_->arm();
            }
        }
        ~Statement() {
            if (watch_ != nullptr) {
                watch_->disarm();
            }
        }
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

      private:
        ServerSilenceWatch* watch_;
    };

  private:
    void watch();

    const std::string waitingFor_;
    const std::function<void()> cut_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    bool told_ = false;
    bool cutDone_ = false;
    bool ending_ = false;
    std::chrono::steady_clock::time_point armedAt_;
    std::thread thread_;
};

}  // namespace velmora
