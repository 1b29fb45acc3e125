#include "platform/system/PulseConnection.h"

#include "platform/Paths.h"

#include <pulse/proplist.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace corvane {

namespace {

// Each attempt at a missing server costs about half a millisecond (the
// client reads its configuration anew), so while nothing needs sound the
// pause between attempts doubles up to half a minute. While something does,
// it stays at a second: the alarm is heard within moments of the server's
// return even where its socket cannot be watched.
constexpr pa_usec_t kFirstPause = PA_USEC_PER_SEC;
constexpr pa_usec_t kLongestPause = 30 * PA_USEC_PER_SEC;

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The socket a server named so listens on, when it is a local one.
std::string socketPathOf(std::string server) {
    if (server.empty()) {
        if (const char* env = std::getenv("PULSE_SERVER")) server = env;
    }
    if (server.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || runtime[0] != '/') return {};
        return std::string(runtime) + "/pulse/native";
    }
    if (server.find_first_of(" \t") != std::string::npos) return {};  // a list: left to the timer
    if (server.rfind("unix:", 0) == 0) server.erase(0, 5);
    return !server.empty() && server[0] == '/' ? server : std::string();
}

// How the desktop names us: its mixers show the icon and the name, and
// policies tell programs apart by the id.
pa_proplist* ourProperties() {
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Corvane");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ID, kDesktopFileId);
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, kDesktopFileId);
    return properties;
}

}  // namespace

// Waits for the server's socket (or the folder it makes it in) to appear.
class PulseConnection::SocketWatch {
public:
    SocketWatch(pa_mainloop_api* api, std::string path, std::function<void()> appeared)
        : api_(api), path_(std::move(path)), appeared_(std::move(appeared)) {
        if (path_.empty()) return;
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) event_ = api_->io_new(api_, fd_, PA_IO_EVENT_INPUT, &SocketWatch::onReadable, this);
    }
    ~SocketWatch() {
        if (event_) api_->io_free(event_);
        if (fd_ >= 0) ::close(fd_);
    }

    void watch() {
        if (!event_) return;
        unwatch();
        const std::string folder = folderOf(path_);
        watched_ = inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
        if (watched_ >= 0) {
            awaited_ = nameOf(path_);
            return;
        }
        // The server makes its folder too: wait for that first.
        watched_ = inotify_add_watch(fd_, folderOf(folder).c_str(), IN_CREATE | IN_MOVED_TO);
        if (watched_ >= 0) awaited_ = nameOf(folder);
    }

    void unwatch() {
        if (watched_ >= 0) inotify_rm_watch(fd_, watched_);
        watched_ = -1;
    }

private:
    static void onReadable(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
        auto* self = static_cast<SocketWatch*>(userdata);
        alignas(inotify_event) char buffer[4096];
        bool appeared = false;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->wd == self->watched_ && event->len > 0 && self->awaited_ == event->name) appeared = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (appeared) self->appeared_();
    }

    pa_mainloop_api* api_;
    std::string path_;
    std::function<void()> appeared_;
    int fd_ = -1;
    pa_io_event* event_ = nullptr;
    int watched_ = -1;
    std::string awaited_;
};

PulseConnection::PulseConnection(PulseLoop& loop, std::string server, Listener listener)
    : loop_(loop),
      server_(std::move(server)),
      listener_(std::move(listener)),
      nextPause_(kFirstPause),
      retry_(loop.api(), [this] { connect(); }),
      deadline_(loop.api(),
                [this] {
                    told_ = true;
                    listener_.missing();
                }),
      socket_(std::make_unique<SocketWatch>(loop.api(), socketPathOf(server_), [this] { socketAppeared(); })) {}

PulseConnection::~PulseConnection() { end(); }

void PulseConnection::begin() { connect(); }

void PulseConnection::end() {
    ended_ = true;
    retry_.cancel();
    deadline_.cancel();
    socket_->unwatch();
    release();
}

bool PulseConnection::ready() const { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; }

void PulseConnection::setAwaited(bool awaited) {
    if (awaited_ == awaited) return;
    awaited_ = awaited;
    if (!awaited) return;
    nextPause_ = kFirstPause;
    if (retry_.pending()) retry_.start(kFirstPause);
}

void PulseConnection::connect() {
    if (ended_) return;
    release();
    told_ = false;
    pa_proplist* properties = ourProperties();
    context_ = pa_context_new_with_proplist(loop_.api(), "Corvane", properties);
    pa_proplist_free(properties);
    if (!context_) {
        failed();
        return;
    }
    pa_context_set_state_callback(context_, &PulseConnection::onState, this);
    if (pa_context_connect(context_, server_.empty() ? nullptr : server_.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) <
        0) {
        failed();
        return;
    }
    deadline_.start(kAnswerWithin);
}

void PulseConnection::release() {
    deadline_.cancel();
    if (!context_) return;
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
    context_ = nullptr;
}

// The attempt, or the connection, came to an end. The listener hears of it
// while the context is still there: its streams go before the context does.
void PulseConnection::failed() {
    if (!std::exchange(told_, true)) listener_.missing();
    release();
    scheduleRetry();
    socket_->watch();
}

void PulseConnection::scheduleRetry() {
    if (ended_ || retry_.pending()) return;
    if (awaited_) nextPause_ = kFirstPause;
    retry_.start(nextPause_);
    nextPause_ = std::min(nextPause_ * 2, kLongestPause);
}

// A server that starts or comes back makes its socket. It may still be
// starting: should this attempt fail, the next comes soon. An attempt still
// waiting on the old socket would wait in vain.
void PulseConnection::socketAppeared() {
    if (ended_ || ready()) return;
    retry_.cancel();
    nextPause_ = kFirstPause;
    connect();
}

void PulseConnection::onState(pa_context* c, void* userdata) {
    auto* self = static_cast<PulseConnection*>(userdata);
    switch (pa_context_get_state(c)) {
    case PA_CONTEXT_READY:
        self->deadline_.cancel();
        self->retry_.cancel();
        self->nextPause_ = kFirstPause;
        self->told_ = false;
        self->socket_->unwatch();
        self->listener_.ready(c);
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        self->failed();
        break;
    default:
        break;
    }
}

}  // namespace corvane
