#include "platform/system/PulseAudio.h"

#include "platform/system/PulseConnection.h"
#include "platform/system/PulseLoop.h"
#include "platform/system/PulseStateCache.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

namespace corvane {

namespace {
// How often the watch over the server looks, while it has a question under
// way or a stream that should sound: a silence of two seconds is told
// within a quarter second more.
constexpr pa_usec_t kWatchEvery = 250 * PA_USEC_PER_MSEC;
}  // namespace

// Everything below except the atomics runs on the loop's thread.
struct PulseAudio::Impl {
    PulseLoop loop;  // first made, last gone: the others free its events
    PulseStateCache cache;
    std::unique_ptr<PulseConnection> connection;
    std::unique_ptr<PulseTimer> watchTimer;
    std::map<quint64, std::unique_ptr<PulsePlayback>> playbacks;
    bool awaitedByOwner = false;
    bool running = false;

    std::atomic<quint64> nextPlayback{1};
    std::atomic<int> openPlaybacks{0};

    explicit Impl(std::string server) {
        if (!loop.valid()) return;
        connection = std::make_unique<PulseConnection>(
            loop, std::move(server),
            PulseConnection::Listener{[this](pa_context* c) { ready(c); }, [this] { missing(); }});
        watchTimer = std::make_unique<PulseTimer>(loop.api(), [this] { watchOver(); });
        cache.setAsking([this] { startWatch(); });
        running = loop.start([this] { connection->begin(); });
        if (!running) letGo();
    }

    ~Impl() {
        if (running) loop.stop([this] { letGo(); });
    }

    // Under the loop's lock, or with its thread not running.
    void letGo() {
        while (!playbacks.empty()) end(*playbacks.begin()->second, std::nullopt);
        watchTimer.reset();
        connection.reset();
    }

    // --- the connection ------------------------------------------------------------

    void ready(pa_context* context) {
        cache.connected(context);
        // Opening may end a playback at once, which takes it out of the map.
        std::vector<quint64> waiting;
        for (const auto& [id, playback] : playbacks)
            if (!playback->isOpen()) waiting.push_back(id);
        for (const quint64 id : waiting)
            if (const auto it = playbacks.find(id); it != playbacks.end()) open(*it->second);
    }

    // Streams belong to the connection: they end with it, as refusals.
    void missing() {
        while (!playbacks.empty()) end(*playbacks.begin()->second, PlaybackEnd::serverGone);
        cache.serverMissing();
    }

    void awaitedChanged() {
        if (connection) connection->setAwaited(awaitedByOwner || !playbacks.empty());
    }

    // --- playbacks -------------------------------------------------------------------

    void add(std::unique_ptr<PulsePlayback> playback) {
        PulsePlayback& p = *playback;
        playbacks[p.id()] = std::move(playback);
        awaitedChanged();
        if (connection->ready()) open(p);
        else if (!connection->awaitingAnswer()) end(p, PlaybackEnd::serverGone);
        // else: the attempt under way decides, in ready() or missing()
    }

    void open(PulsePlayback& p) {
        if (const std::optional<PlaybackEnd> refused = p.open(connection->context())) {
            end(p, *refused);
            return;
        }
        startWatch();
    }

    // Closes the stream and reports `how` unless there is none to report.
    void end(PulsePlayback& p, std::optional<PlaybackEnd> how) {
        const auto it = playbacks.find(p.id());
        if (it == playbacks.end()) return;
        const std::unique_ptr<PulsePlayback> gone = std::move(it->second);
        playbacks.erase(it);
        gone->close(how);
        --openPlaybacks;
        streamsChanged();
        awaitedChanged();
    }

    void endById(quint64 id) {
        if (const auto it = playbacks.find(id); it != playbacks.end()) end(*it->second, std::nullopt);
    }

    // What the streams tell of the server is part of the output's state.
    void streamsChanged() {
        bool stalled = false, onStandIn = false;
        for (const auto& [id, playback] : playbacks) {
            stalled = stalled || playback->stalled();
            onStandIn = onStandIn || playback->onStandIn();
        }
        cache.setStreams(stalled, onStandIn);
    }

    // --- the watch over the server -------------------------------------------------

    bool watching() const {
        return cache.waiting() || std::any_of(playbacks.begin(), playbacks.end(),
                                              [](const auto& entry) { return entry.second->watched(); });
    }

    void startWatch() {
        if (watchTimer && !watchTimer->pending()) watchTimer->start(kWatchEvery);
    }

    void watchOver() {
        const pa_usec_t now = pulseNow();
        for (auto& [id, playback] : playbacks) playback->check(now);
        cache.check(now);
        if (watching()) startWatch();
    }
};

PulseAudio::PulseAudio(std::string server) : d(std::make_unique<Impl>(std::move(server))) {}

PulseAudio::~PulseAudio() = default;

PulseAudio& PulseAudio::shared() {
    static PulseAudio instance;
    return instance;
}

OutputState PulseAudio::outputState() const { return d->cache.state(); }

std::optional<std::vector<SinkInputInfo>> PulseAudio::sinkInputs() const { return d->cache.sinkInputs(); }

bool PulseAudio::isConnected() const { return d->cache.knowsServer(); }

int PulseAudio::watch(std::function<void()> changed) { return d->cache.watch(std::move(changed)); }

void PulseAudio::unwatch(int watcher) { d->cache.unwatch(watcher); }

void PulseAudio::setSoundAwaited(bool awaited) {
    if (!d->running) return;
    d->loop.post([impl = d.get(), awaited] {
        impl->awaitedByOwner = awaited;
        impl->awaitedChanged();
    });
}

PulseAudio::Format PulseAudio::playbackFormat() const {
    const PulseStateCache::Format format = d->cache.format();
    return {format.sampleRate, format.channels};
}

quint64 PulseAudio::startPlayback(PlaybackRequest request) {
    const quint64 id = d->nextPlayback++;
    if (!d->running) {
        if (request.ended) request.ended(PlaybackEnd::serverGone);
        return id;
    }
    Impl* impl = d.get();
    auto playback = std::make_unique<PulsePlayback>(
        id, std::move(request),
        [impl](PulsePlayback& p, std::optional<PlaybackEnd> how) { impl->end(p, how); },
        [impl] { impl->streamsChanged(); });
    ++d->openPlaybacks;
    // Handed over as the one object it stays; a function object must be
    // copyable, so it travels in a shared pointer until it is taken.
    auto handed = std::make_shared<std::unique_ptr<PulsePlayback>>(std::move(playback));
    d->loop.post([impl, handed] { impl->add(std::move(*handed)); });
    return id;
}

void PulseAudio::stopPlayback(quint64 playback) {
    if (!d->running) return;
    d->loop.post([impl = d.get(), playback] { impl->endById(playback); });
}

int PulseAudio::openPlaybacks() const { return d->openPlaybacks.load(); }

}  // namespace corvane
