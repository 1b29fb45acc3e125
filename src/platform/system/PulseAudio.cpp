#include "platform/system/PulseAudio.h"

#include <pulse/pulseaudio.h>

#include <fcntl.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace corvane {

bool outputIsSilent(bool muted, std::uint32_t maxVolume) {
    if (muted) return true;
    return double(maxVolume) / double(PA_VOLUME_NORM) < 0.01;
}

namespace {
// The sink a sound server makes up when it has no device of its own, the
// "Dummy Output": whatever plays there is heard nowhere.
constexpr std::string_view kStandInSink = "auto_null";

// Each attempt at a missing server costs about half a millisecond (the
// client reads its configuration anew), so the pause between attempts
// doubles up to half a minute. A server that starts or comes back makes its
// socket, and that is watched for: it is found at once all the same.
constexpr pa_usec_t kFirstRetry = PA_USEC_PER_SEC;
constexpr pa_usec_t kLongestRetry = 30 * PA_USEC_PER_SEC;

// What the server buffers ahead of what is heard: short, so the first
// samples are heard at once and a gain change soon after.
constexpr pa_usec_t kStreamLatency = 50 * PA_USEC_PER_MSEC;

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

OutputState stateOf(bool connected, bool serverMissed, bool sinkKnown, bool haveSink, bool muted,
                    pa_volume_t maxVolume) {
    // Until the first attempt has an answer nothing is known; a warning then
    // would only flash at every start.
    if (!connected) return serverMissed ? OutputState::noServer : OutputState::audible;
    if (!sinkKnown) return OutputState::audible;
    if (!haveSink) return OutputState::noDevice;
    return outputIsSilent(muted, maxVolume) ? OutputState::muted : OutputState::audible;
}
}  // namespace

// Everything below except the cache accessors, post() and the watcher list
// runs on the main loop's thread, inside its lock, as libpulse calls back.
struct PulseAudio::Impl {
    struct Playback {
        Impl* impl = nullptr;
        quint64 id = 0;
        pa_sample_spec sampleFormat{};
        std::shared_ptr<PlaybackSource> source;
        PlaybackReport report;
        pa_stream* stream = nullptr;
        pa_operation* drain = nullptr;
        bool started = false;
    };

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* retry = nullptr;
    pa_usec_t nextRetry = kFirstRetry;
    std::string server;  // empty: the default one

    // The socket a returning server makes, or the folder it makes it in.
    int inotify = -1;
    pa_io_event* inotifyEvent = nullptr;
    int watched = -1;
    std::string socketPath;
    std::string awaitedName;

    // Work handed over from other threads without waiting for the lock.
    int wakeFd = -1;
    pa_io_event* wakeEvent = nullptr;
    std::mutex postMutex;
    std::vector<std::function<void()>> posted;

    std::map<quint64, std::shared_ptr<Playback>> playbacks;
    std::atomic<quint64> nextPlayback{1};
    std::atomic<int> openPlaybacks{0};

    // The cache, read from any thread.
    mutable std::mutex mutex;
    bool connected = false;
    bool serverMissed = false;  // an attempt failed, or the server went away
    bool sinkKnown = false;     // the default sink has been asked for since connecting
    bool haveSink = false;
    bool muted = false;
    pa_volume_t maxVolume = PA_VOLUME_NORM;
    Format sinkFormat;
    std::optional<std::vector<SinkInputInfo>> inputs;

    std::mutex watchersMutex;
    std::map<int, std::function<void()>> watchers;
    int nextWatcher = 1;
    OutputState reported = OutputState::audible;

    // Being collected by a running list query.
    std::vector<SinkInputInfo> collecting;
    std::string defaultSink;

    OutputState state() const {
        std::lock_guard lock(mutex);
        return stateOf(connected, serverMissed, sinkKnown, haveSink, muted, maxVolume);
    }

    void tellWatchers() {
        const OutputState now = state();
        std::lock_guard lock(watchersMutex);
        if (now == reported) return;
        reported = now;
        for (auto& [id, changed] : watchers) changed();
    }

    // --- the connection -------------------------------------------------

    void connect() {
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Corvane");
        if (!context) {
            dropContext();
            return;
        }
        pa_context_set_state_callback(context, &Impl::onState, this);
        pa_context_set_subscribe_callback(context, &Impl::onEvent, this);
        if (pa_context_connect(context, server.empty() ? nullptr : server.c_str(), PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            dropContext();
    }

    void releaseContext() {
        if (!context) return;
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    void dropContext() {
        // Streams belong to the connection: they end with it, as refusals.
        while (!playbacks.empty()) endPlayback(playbacks.begin()->first, PlaybackEnd::serverGone);
        releaseContext();
        {
            std::lock_guard lock(mutex);
            connected = false;
            serverMissed = true;
            sinkKnown = false;
            haveSink = false;
            inputs.reset();
        }
        tellWatchers();
        scheduleRetry();
        watchSocket();
    }

    void scheduleRetry() {
        if (retry) return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        retry = api->time_new(api, nullptr, &Impl::onRetry, this);
        if (!retry) return;
        timeval when;
        pa_gettimeofday(&when);
        pa_timeval_add(&when, nextRetry);
        api->time_restart(retry, &when);
        nextRetry = std::min(nextRetry * 2, kLongestRetry);
    }

    void cancelRetry() {
        if (!retry) return;
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(loop);
        api->time_free(retry);
        retry = nullptr;
    }

    static void onRetry(pa_mainloop_api* api, pa_time_event* e, const timeval*, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        api->time_free(e);
        self->retry = nullptr;
        if (!self->context) self->connect();
    }

    // --- waiting for the socket --------------------------------------------

    void watchSocket() {
        if (inotify < 0 || socketPath.empty()) return;
        unwatchSocket();
        const std::string folder = folderOf(socketPath);
        watched = inotify_add_watch(inotify, folder.c_str(), IN_CREATE | IN_MOVED_TO);
        if (watched >= 0) {
            awaitedName = nameOf(socketPath);
            return;
        }
        // The server makes its folder too: wait for that first.
        watched = inotify_add_watch(inotify, folderOf(folder).c_str(), IN_CREATE | IN_MOVED_TO);
        if (watched >= 0) awaitedName = nameOf(folder);
    }

    void unwatchSocket() {
        if (watched >= 0) inotify_rm_watch(inotify, watched);
        watched = -1;
    }

    static void onInotify(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        alignas(inotify_event) char buffer[4096];
        bool appeared = false;
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->wd == self->watched && event->len > 0 && self->awaitedName == event->name) appeared = true;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (!appeared || self->context) return;
        // It may still be starting: should this attempt fail, the next comes soon.
        self->cancelRetry();
        self->nextRetry = kFirstRetry;
        self->connect();
    }

    // --- work from other threads ---------------------------------------------

    void post(std::function<void()> work) {
        {
            std::lock_guard lock(postMutex);
            posted.push_back(std::move(work));
        }
        const uint64_t one = 1;
        if (::write(wakeFd, &one, sizeof one) < 0) {
            // Only a full counter fails, and that wakes the loop all the same.
        }
    }

    static void onWake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        uint64_t count = 0;
        if (::read(fd, &count, sizeof count) < 0) {
            // Nothing to read: another wake took it already.
        }
        std::vector<std::function<void()>> work;
        {
            std::lock_guard lock(self->postMutex);
            work.swap(self->posted);
        }
        for (auto& w : work) w();
    }

    // --- the cache -------------------------------------------------------------

    static void onState(pa_context* c, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        switch (pa_context_get_state(c)) {
        case PA_CONTEXT_READY: {
            self->nextRetry = kFirstRetry;
            self->unwatchSocket();
            {
                std::lock_guard lock(self->mutex);
                self->connected = true;
            }
            self->tellWatchers();
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER |
                                                     PA_SUBSCRIPTION_MASK_SINK_INPUT);
            unrefOp(pa_context_subscribe(c, mask, nullptr, nullptr));
            self->queryServer();
            self->querySinkInputs();
            for (auto& [id, playback] : self->playbacks)
                if (!playback->stream) self->open(*playback);
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self->dropContext();
            break;
        default:
            break;
        }
    }

    static void onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        switch (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) {
        case PA_SUBSCRIPTION_EVENT_SERVER:
            self->queryServer();  // the default sink may have changed
            break;
        case PA_SUBSCRIPTION_EVENT_SINK:
            self->querySink();
            break;
        case PA_SUBSCRIPTION_EVENT_SINK_INPUT:
            self->querySinkInputs();
            break;
        default:
            break;
        }
    }

    static void unrefOp(pa_operation* op) {
        if (op) pa_operation_unref(op);
    }

    void queryServer() { unrefOp(pa_context_get_server_info(context, &Impl::onServerInfo, this)); }

    static void onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        self->defaultSink = info && info->default_sink_name ? info->default_sink_name : "";
        self->querySink();
    }

    void noSink() {
        {
            std::lock_guard lock(mutex);
            sinkKnown = true;
            haveSink = false;
        }
        tellWatchers();
    }

    void querySink() {
        if (defaultSink.empty() || defaultSink == kStandInSink) {
            noSink();
            return;
        }
        unrefOp(pa_context_get_sink_info_by_name(context, defaultSink.c_str(), &Impl::onSinkInfo, this));
    }

    static void onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (eol < 0) {  // the default sink vanished between the two queries
            self->noSink();
            return;
        }
        if (eol > 0 || !info) return;
        {
            std::lock_guard lock(self->mutex);
            self->sinkKnown = true;
            self->haveSink = true;
            self->muted = info->mute != 0;
            self->maxVolume = pa_cvolume_max(&info->volume);
            if (pa_sample_spec_valid(&info->sample_spec))
                self->sinkFormat = {int(info->sample_spec.rate), info->sample_spec.channels >= 2 ? 2 : 1};
        }
        self->tellWatchers();
    }

    void querySinkInputs() {
        collecting.clear();
        unrefOp(pa_context_get_sink_input_info_list(context, &Impl::onSinkInput, this));
    }

    static void onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
        auto* self = static_cast<Impl*>(userdata);
        if (eol != 0) {
            std::lock_guard lock(self->mutex);
            if (eol > 0) self->inputs = self->collecting;
            else self->inputs.reset();
            self->collecting.clear();
            return;
        }
        if (!info) return;
        SinkInputInfo entry;
        entry.corked = info->corked != 0;
        if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
            char* end = nullptr;
            const long long value = std::strtoll(pid, &end, 10);
            if (end != pid && *end == '\0' && value > 0) entry.pid = value;
        }
        self->collecting.push_back(entry);
    }

    // --- playback streams --------------------------------------------------------

    void add(std::shared_ptr<Playback> playback) {
        Playback& p = *playback;
        playbacks[p.id] = std::move(playback);
        if (!context) endPlayback(p.id, PlaybackEnd::serverGone);
        else if (pa_context_get_state(context) == PA_CONTEXT_READY) open(p);
        // else: the attempt under way decides, in onState
    }

    void open(Playback& p) {
        p.stream = pa_stream_new(context, "Corvane", &p.sampleFormat, nullptr);
        if (!p.stream) {
            endPlayback(p.id, PlaybackEnd::refused);
            return;
        }
        pa_stream_set_state_callback(p.stream, &Impl::onStreamState, &p);
        pa_stream_set_write_callback(p.stream, &Impl::onWrite, &p);
        pa_buffer_attr attr;
        attr.maxlength = uint32_t(-1);
        attr.tlength = uint32_t(pa_usec_to_bytes(kStreamLatency, &p.sampleFormat));
        attr.prebuf = uint32_t(-1);
        attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(-1);
        if (pa_stream_connect_playback(p.stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0)
            endPlayback(p.id, failureOf());
    }

    PlaybackEnd failureOf() const {
        if (!context || pa_context_get_state(context) != PA_CONTEXT_READY) return PlaybackEnd::serverGone;
        switch (pa_context_errno(context)) {
        case PA_ERR_NOENTITY:
            return PlaybackEnd::noDevice;
        case PA_ERR_TIMEOUT:
            return PlaybackEnd::timedOut;
        case PA_ERR_KILLED:
            return PlaybackEnd::killed;
        case PA_ERR_CONNECTIONTERMINATED:
            return PlaybackEnd::serverGone;
        default:
            return PlaybackEnd::refused;
        }
    }

    // Closes the stream; reports `end` unless there is none to report.
    void endPlayback(quint64 id, std::optional<PlaybackEnd> end) {
        const auto it = playbacks.find(id);
        if (it == playbacks.end()) return;
        const std::shared_ptr<Playback> p = std::move(it->second);
        playbacks.erase(it);
        if (p->drain) {
            pa_operation_cancel(p->drain);
            pa_operation_unref(p->drain);
        }
        if (p->stream) {
            pa_stream_set_state_callback(p->stream, nullptr, nullptr);
            pa_stream_set_write_callback(p->stream, nullptr, nullptr);
            if (pa_stream_get_state(p->stream) == PA_STREAM_READY || pa_stream_get_state(p->stream) == PA_STREAM_CREATING)
                pa_stream_disconnect(p->stream);
            pa_stream_unref(p->stream);
        }
        --openPlaybacks;
        if (end && p->report) p->report(*end);
    }

    static void onStreamState(pa_stream* s, void* userdata) {
        auto* p = static_cast<Playback*>(userdata);
        switch (pa_stream_get_state(s)) {
        case PA_STREAM_FAILED:
            p->impl->endPlayback(p->id, p->impl->failureOf());
            break;
        case PA_STREAM_TERMINATED:
            p->impl->endPlayback(p->id, PlaybackEnd::killed);
            break;
        default:
            break;
        }
    }

    // Always answers in full: what the source has, then silence. A server
    // left waiting would stop asking, and the sound would never come back.
    static void onWrite(pa_stream* s, size_t bytes, void* userdata) {
        auto* p = static_cast<Playback*>(userdata);
        const size_t frameBytes = pa_frame_size(&p->sampleFormat);
        while (bytes >= frameBytes && !p->drain) {
            void* data = nullptr;
            size_t size = bytes;
            if (pa_stream_begin_write(s, &data, &size) < 0 || !data) return;
            size = std::min(size, bytes);
            size -= size % frameBytes;
            if (size == 0) {
                pa_stream_cancel_write(s);
                return;
            }
            bool ended = false;
            size_t got = p->source->pull(static_cast<char*>(data), size, &ended);
            got -= got % frameBytes;
            if (ended) {
                if (got > 0) pa_stream_write(s, data, got, nullptr, 0, PA_SEEK_RELATIVE);
                else pa_stream_cancel_write(s);
                p->drain = pa_stream_drain(s, &Impl::onDrained, p);
                return;
            }
            std::memset(static_cast<char*>(data) + got, 0, size - got);
            pa_stream_write(s, data, size, nullptr, 0, PA_SEEK_RELATIVE);
            bytes -= size;
            if (!p->started) {
                // The first request can be smaller than what the server
                // buffers before it starts (seen: 37 of 50 ms); an alarm
                // does not wait for the rest.
                p->started = true;
                unrefOp(pa_stream_trigger(s, nullptr, nullptr));
            }
        }
    }

    static void onDrained(pa_stream*, int success, void* userdata) {
        auto* p = static_cast<Playback*>(userdata);
        if (!success) return;  // the stream's own state says why
        if (p->drain) pa_operation_unref(p->drain);
        p->drain = nullptr;
        // Stays open, silent, until its owner stops it.
        pa_stream_set_write_callback(p->stream, nullptr, nullptr);
        if (PlaybackReport report = std::exchange(p->report, {})) report(PlaybackEnd::playedOut);
    }
};

PulseAudio::PulseAudio(std::string server) : d(std::make_unique<Impl>()) {
    d->server = std::move(server);
    d->socketPath = socketPathOf(d->server);
    d->loop = pa_threaded_mainloop_new();
    if (!d->loop) return;
    d->wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    d->inotify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    pa_threaded_mainloop_set_name(d->loop, "corvane-pulse");
    pa_threaded_mainloop_lock(d->loop);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(d->loop);
    if (d->wakeFd >= 0) d->wakeEvent = api->io_new(api, d->wakeFd, PA_IO_EVENT_INPUT, &Impl::onWake, d.get());
    if (d->inotify >= 0)
        d->inotifyEvent = api->io_new(api, d->inotify, PA_IO_EVENT_INPUT, &Impl::onInotify, d.get());
    d->connect();
    pa_threaded_mainloop_unlock(d->loop);
    if (pa_threaded_mainloop_start(d->loop) < 0) {
        pa_threaded_mainloop_lock(d->loop);
        d->cancelRetry();
        d->releaseContext();
        pa_threaded_mainloop_unlock(d->loop);
        pa_threaded_mainloop_free(d->loop);
        d->loop = nullptr;
    }
}

PulseAudio::~PulseAudio() {
    if (d->loop) {
        pa_threaded_mainloop_lock(d->loop);
        while (!d->playbacks.empty()) d->endPlayback(d->playbacks.begin()->first, std::nullopt);
        d->cancelRetry();
        pa_mainloop_api* api = pa_threaded_mainloop_get_api(d->loop);
        if (d->wakeEvent) api->io_free(d->wakeEvent);
        if (d->inotifyEvent) api->io_free(d->inotifyEvent);
        d->releaseContext();
        pa_threaded_mainloop_unlock(d->loop);
        pa_threaded_mainloop_stop(d->loop);
        pa_threaded_mainloop_free(d->loop);
    }
    if (d->wakeFd >= 0) ::close(d->wakeFd);
    if (d->inotify >= 0) ::close(d->inotify);
}

PulseAudio& PulseAudio::shared() {
    static PulseAudio instance;
    return instance;
}

OutputState PulseAudio::outputState() const { return d->state(); }

std::optional<std::vector<SinkInputInfo>> PulseAudio::sinkInputs() const {
    std::lock_guard lock(d->mutex);
    if (!d->connected) return std::nullopt;
    return d->inputs;
}

bool PulseAudio::isConnected() const {
    std::lock_guard lock(d->mutex);
    return d->connected;
}

int PulseAudio::watch(std::function<void()> changed) {
    std::lock_guard lock(d->watchersMutex);
    const int id = d->nextWatcher++;
    d->watchers[id] = std::move(changed);
    return id;
}

void PulseAudio::unwatch(int watcher) {
    std::lock_guard lock(d->watchersMutex);
    d->watchers.erase(watcher);
}

PulseAudio::Format PulseAudio::playbackFormat() const {
    std::lock_guard lock(d->mutex);
    return d->sinkFormat;
}

quint64 PulseAudio::startPlayback(Format format, std::shared_ptr<PlaybackSource> source, PlaybackReport report) {
    const quint64 id = d->nextPlayback++;
    if (!d->loop) {
        if (report) report(PlaybackEnd::serverGone);
        return id;
    }
    auto playback = std::make_shared<Impl::Playback>();
    playback->impl = d.get();
    playback->id = id;
    playback->sampleFormat = {PA_SAMPLE_S16NE, uint32_t(std::max(1, format.sampleRate)),
                              uint8_t(std::clamp(format.channels, 1, 2))};
    playback->source = std::move(source);
    playback->report = std::move(report);
    ++d->openPlaybacks;
    d->post([impl = d.get(), playback] { impl->add(playback); });
    return id;
}

void PulseAudio::stopPlayback(quint64 playback) {
    if (!d->loop) return;
    d->post([impl = d.get(), playback] { impl->endPlayback(playback, std::nullopt); });
}

int PulseAudio::openPlaybacks() const { return d->openPlaybacks.load(); }

}  // namespace corvane
