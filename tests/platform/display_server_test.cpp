#include <gtest/gtest.h>

#include <QByteArray>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <thread>

#include "platform/DisplayServer.h"

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// What a fake X server does with the one client it expects.
enum class Behaviour { silent, replies, hangsUp };

// An X server of the test's own under a display number no real one uses:
// local (the abstract name xcb tries first) or over TCP on the loopback.
class FakeXServer {
public:
    FakeXServer(Behaviour behaviour, bool tcp) {
        for (int n = 54500; n < 54600 && fd_ < 0; ++n) {
            fd_ = tcp ? listenTcp(n) : listenLocal(n);
            if (fd_ >= 0) display_ = QByteArray(tcp ? "127.0.0.1:" : ":") + QByteArray::number(n);
        }
        if (fd_ < 0 || behaviour == Behaviour::silent) return;
        client_ = std::thread([this, behaviour] {
            const int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) return;
            if (behaviour == Behaviour::replies) {
                char setup[12];
                if (::read(c, setup, sizeof setup) > 0) {
                    // "Failed", as a server that wants authorisation replies.
                    const unsigned char failed[8] = {0, 0, 11, 0, 0, 0, 0, 0};
                    [[maybe_unused]] const ssize_t n = ::write(c, failed, sizeof failed);
                }
            }
            ::close(c);
        });
    }
    ~FakeXServer() {
        if (client_.joinable()) {
            ::shutdown(fd_, SHUT_RDWR);
            client_.join();
        }
        if (fd_ >= 0) ::close(fd_);
    }
    FakeXServer(const FakeXServer&) = delete;
    FakeXServer& operator=(const FakeXServer&) = delete;

    QByteArray display() const { return display_; }

private:
    static int listenLocal(int number) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 4) == 0) return fd;
        ::close(fd);
        return -1;
    }
    static int listenTcp(int number) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(6000 + number));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(fd, 4) == 0) return fd;
        ::close(fd);
        return -1;
    }

    int fd_ = -1;
    QByteArray display_;
    std::thread client_;
};

}  // namespace

// An X server that takes the connection and never replies would hold Qt's
// start for ever: the probe says so within its wait, and only of such a
// server; whatever replies or hangs up answers, and what nothing takes is
// unreachable, at once.
TEST(DisplayServer, AnXServerThatNeverRepliesIsToldApartWithinTheWait) {
    const struct {
        const char* what;
        Behaviour behaviour;
        bool tcp;
        XServerAnswer answer;
    } cases[] = {
        {"takes the connection and says nothing", Behaviour::silent, false, XServerAnswer::silent},
        {"replies with a refusal", Behaviour::replies, false, XServerAnswer::answers},
        {"hangs up", Behaviour::hangsUp, false, XServerAnswer::answers},
        {"over TCP, says nothing", Behaviour::silent, true, XServerAnswer::silent},
        {"over TCP, replies", Behaviour::replies, true, XServerAnswer::answers},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeXServer server(c.behaviour, c.tcp);
        ASSERT_FALSE(server.display().isEmpty()) << "no free display number";
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(probeXServer(server.display() + ".0", 400ms), c.answer);
        const auto took = std::chrono::steady_clock::now() - started;
        if (c.answer == XServerAnswer::silent) {
            EXPECT_GE(took, 390ms);
        }
        EXPECT_LT(took, 1400ms);
    }
    for (const char* display : {":54999", "unix:54999", "no display", ""}) {
        SCOPED_TRACE(display);
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(probeXServer(display, 400ms), XServerAnswer::unreachable);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 300ms);
    }
}
