/*
 * Keeps a picture of the sound server's output that the loop's thread fills and any thread may
 * read. Query answers and subscription events go through `update`, which changes `cache_` under
 * `mutex_`. Watchers hear of it only when the `OutputState` that `stateOf` derives has changed.
 * `asked_` counts questions under way and `lastAnswer_` times them, so `check` can mark a silent
 * server as not answering. `connected` must come with a ready context before any query, and
 * `serverMissing` drops that context.
 */
#include "platform/system/PulseStateCache.h"

#include "platform/system/PulseLoop.h"

#include <pulse/subscribe.h>
#include <pulse/volume.h>

#include <cstdlib>

namespace corvane {

bool outputIsSilent(bool muted, std::uint32_t maxVolume) {
    if (muted) return true;
    // PA_VOLUME_NORM is 65536, so a loudest channel of 655 (0.99%) counts as silent and 656 does
    // not.
    return double(maxVolume) / double(PA_VOLUME_NORM) < 0.01;
}

OutputState PulseStateCache::stateOf(const Cache& c) const {
    // Not answering wins over every other state while connected.
    if (c.connected && (c.unanswered || c.stalled)) return OutputState::notAnswering;
    // Until the first attempt has an answer nothing is known; a warning then
    // would only flash at every start.
    if (!c.connected || !c.sinkKnown) return c.serverMissed ? OutputState::noServer : OutputState::audible;
    if (!c.haveSink || c.onStandIn) return OutputState::noDevice;
    return outputIsSilent(c.muted, c.maxVolume) ? OutputState::muted : OutputState::audible;
}

OutputState PulseStateCache::state() const {
    std::lock_guard lock(mutex_);
    return stateOf(cache_);
}

std::optional<std::vector<SinkInputInfo>> PulseStateCache::sinkInputs() const {
    std::lock_guard lock(mutex_);
    // Null means no server, while an empty list means a server with no sink inputs.
    if (!cache_.connected) return std::nullopt;
    return cache_.inputs;
}

bool PulseStateCache::knowsServer() const {
    std::lock_guard lock(mutex_);
    return cache_.connected && cache_.sinkKnown;
}

PulseStateCache::Format PulseStateCache::format() const {
    std::lock_guard lock(mutex_);
    return cache_.format;
}

int PulseStateCache::watch(std::function<void()> changed) {
    std::lock_guard lock(watchersMutex_);
    // Ids only grow, so an id from `unwatch` is never handed out again.
    const int id = nextWatcher_++;
    watchers_[id] = std::move(changed);
    return id;
}

void PulseStateCache::unwatch(int watcher) {
    std::lock_guard lock(watchersMutex_);
    watchers_.erase(watcher);
}

// Changes the cache under its lock, then tells the watchers when the state
// it gives changed.
template <typename Change>
void PulseStateCache::update(Change&& change) {
    OutputState now;
    {
        std::lock_guard lock(mutex_);
        change(cache_);
        now = stateOf(cache_);
    }
    // `mutex_` is released by now, so a watcher may call `state()` without deadlock. `reported_`
    // is guarded by `watchersMutex_`.
    std::lock_guard lock(watchersMutex_);
    if (now == reported_) return;
    reported_ = now;
    for (auto& [id, changed] : watchers_) changed();
}

// --- questions and answers ------------------------------------------------------

void PulseStateCache::connected(pa_context* context) {
    context_ = context;
    // Questions asked of an earlier context no longer count toward a missing answer.
    asked_ = 0;
    update([](Cache& c) {
        c.connected = true;
        // Until the sink is known again, `stateOf` gives no device warning for the new connection.
        c.sinkKnown = false;
        c.unanswered = false;
    });
    pa_context_set_subscribe_callback(context_, &PulseStateCache::onEvent, this);
    const auto mask =
        pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER | PA_SUBSCRIPTION_MASK_SINK_INPUT);
    // The subscription itself counts as a question, answered in `onSubscribed`.
    ask(pa_context_subscribe(context_, mask, &PulseStateCache::onSubscribed, this));
    queryServer();
    querySinkInputs();
}

void PulseStateCache::serverMissing() {
    // Events from a context that is going are no longer routed to this cache.
    if (context_) pa_context_set_subscribe_callback(context_, nullptr, nullptr);
    context_ = nullptr;
    asked_ = 0;
    update([](Cache& c) {
        c.serverMissed = true;
        c.connected = false;
        c.sinkKnown = false;
        c.haveSink = false;
        c.unanswered = false;
        c.stalled = false;
        c.onStandIn = false;
        c.inputs.reset();
    });
}

void PulseStateCache::setStreams(bool oneStalled, bool oneOnStandIn) {
    update([&](Cache& c) {
        c.stalled = oneStalled;
        c.onStandIn = oneOnStandIn;
    });
}

void PulseStateCache::check(pa_usec_t now) {
    // With nothing asked, a quiet server is never marked as not answering.
    if (asked_ > 0 && now >= lastAnswer_ + kAnswerWithin) update([](Cache& c) { c.unanswered = true; });
}

// A question is under way; the clock for its answer runs from now unless an
// older one is still waiting.
void PulseStateCache::ask(pa_operation* operation) {
    if (!operation) return;
    pa_operation_unref(operation);
    // Example: a question asked at 0 s and another at 1 s are both timed from 0 s. The clock
    // restarts only at an answer or when none is pending.
    if (asked_++ == 0) lastAnswer_ = pulseNow();
    // The `asking_` hook hears of each question that actually went out.
    if (asking_) asking_();
}

// Any answer shows the server is there; `last` ends the question.
void PulseStateCache::answered(bool last) {
    lastAnswer_ = pulseNow();
    // Every list item refreshes the clock, but only the final call (eol set) ends the question.
    if (last && asked_ > 0) --asked_;
    update([](Cache& c) { c.unanswered = false; });
}

void PulseStateCache::onSubscribed(pa_context*, int, void* userdata) {
    static_cast<PulseStateCache*>(userdata)->answered(true);
}

void PulseStateCache::onEvent(pa_context*, pa_subscription_event_type_t type, uint32_t, void* userdata) {
    auto* self = static_cast<PulseStateCache*>(userdata);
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

void PulseStateCache::queryServer() {
    ask(pa_context_get_server_info(context_, &PulseStateCache::onServerInfo, this));
}

void PulseStateCache::onServerInfo(pa_context*, const pa_server_info* info, void* userdata) {
    auto* self = static_cast<PulseStateCache*>(userdata);
    self->answered(true);
    // A server with no default sink leaves the name empty, and `querySink` reads that as no sink.
    self->defaultSink_ = info && info->default_sink_name ? info->default_sink_name : "";
    self->querySink();
}

void PulseStateCache::noSink() {
    update([](Cache& c) {
        c.sinkKnown = true;
        c.haveSink = false;
    });
}

void PulseStateCache::querySink() {
    if (defaultSink_.empty() || defaultSink_ == kStandInSink) {
        noSink();
        return;
    }
    ask(pa_context_get_sink_info_by_name(context_, defaultSink_.c_str(), &PulseStateCache::onSinkInfo, this));
}

void PulseStateCache::onSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* userdata) {
    auto* self = static_cast<PulseStateCache*>(userdata);
    self->answered(eol != 0);
    if (eol < 0) {  // the default sink vanished between the two questions
        self->noSink();
        return;
    }
    // A positive eol ends the list, and the sink data came in the earlier call.
    if (eol > 0 || !info) return;
    self->update([info](Cache& c) {
        c.sinkKnown = true;
        c.haveSink = true;
        c.muted = info->mute != 0;
        c.maxVolume = pa_cvolume_max(&info->volume);
        if (pa_sample_spec_valid(&info->sample_spec))
            c.format = {int(info->sample_spec.rate), info->sample_spec.channels >= 2 ? 2 : 1};
    });
}

void PulseStateCache::querySinkInputs() {
    // Entries from an earlier list still being collected are dropped.
    collecting_.clear();
    ask(pa_context_get_sink_input_info_list(context_, &PulseStateCache::onSinkInput, this));
}

void PulseStateCache::onSinkInput(pa_context*, const pa_sink_input_info* info, int eol, void* userdata) {
    auto* self = static_cast<PulseStateCache*>(userdata);
    self->answered(eol != 0);
    if (eol != 0) {
        // `inputs` play no part in `stateOf`, so they are written straight under `mutex_`, and no
        // watcher hears of them.
        std::lock_guard lock(self->mutex_);
        if (eol > 0) self->cache_.inputs = self->collecting_;
        else self->cache_.inputs.reset();
        self->collecting_.clear();
        return;
    }
    if (!info) return;
    SinkInputInfo entry;
    entry.corked = info->corked != 0;
    if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID)) {
        char* end = nullptr;
        const long long value = std::strtoll(pid, &end, 10);
        // Kept only when the whole property is a positive decimal number, so "12x" or "0" leaves
        // the pid unset.
        if (end != pid && *end == '\0' && value > 0) entry.pid = value;
    }
    self->collecting_.push_back(entry);
}

}  // namespace corvane
