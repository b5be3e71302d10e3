#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace velmora::testing {

// A server on a free port of this machine that answers nobody: whoever would fetch from it only
// leaves a connection waiting to be accepted, which tells that it was contacted.
class LocalListener {
  public:
    LocalListener() : socket_(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            listen(socket_, 8) == 0 &&
            getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            port_ = std::to_string(ntohs(address.sin_port));
        }
    }
    ~LocalListener() { close(socket_); }
    LocalListener(const LocalListener&) = delete;
    LocalListener& operator=(const LocalListener&) = delete;

    // Empty when no port could be had.
    const std::string& port() const { return port_; }

    bool contacted() const {
        const int peer = accept(socket_, nullptr, nullptr);
        if (peer >= 0) {
            close(peer);
        }
        return peer >= 0 || errno != EAGAIN;
    }

  private:
    int socket_;
    std::string port_;
};

}  // namespace velmora::testing
