// An X display that takes every connection and never says a word, as an X
// server that hangs does. It listens under the abstract name of a display
// number far above those real and virtual servers count up from, prints
// "display :N" once it listens, and then a line for every client that comes
// and goes ("open 1", "closed 1 after 2003 ms"), so a script can see who
// waited how long. Runs until killed.
//
//   shell_silent_x_server

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

int listenAs(int number) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

int main() {
    int server = -1;
    int number = 54400;
    for (; number < 54500 && server < 0; ++number) server = listenAs(number);
    if (server < 0) {
        std::fprintf(stderr, "silent_x_server: no free display number\n");
        return 1;
    }
    std::printf("display :%d\n", number - 1);
    std::fflush(stdout);

    struct Client {
        int id;
        Clock::time_point since;
    };
    std::map<int, Client> clients;  // by descriptor
    int next = 1;
    for (;;) {
        std::vector<pollfd> watched{{server, POLLIN, 0}};
        for (const auto& [fd, client] : clients) watched.push_back({fd, POLLIN, 0});
        if (::poll(watched.data(), watched.size(), -1) < 0) continue;
        if (watched[0].revents & POLLIN) {
            const int fd = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                clients[fd] = {next++, Clock::now()};
                std::printf("open %d\n", clients[fd].id);
            }
        }
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (!watched[i].revents) continue;
            char bytes[256];
            // What the client sends is read and left unanswered.
            if (::read(watched[i].fd, bytes, sizeof bytes) > 0) continue;
            const Client& client = clients[watched[i].fd];
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - client.since).count();
            std::printf("closed %d after %lld ms\n", client.id, static_cast<long long>(ms));
            ::close(watched[i].fd);
            clients.erase(watched[i].fd);
        }
        std::fflush(stdout);
    }
}
