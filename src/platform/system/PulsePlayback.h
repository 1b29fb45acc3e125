#pragma once

#include <QtGlobal>

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace corvane {

// How a playback stream ended, as the server's thread saw it.
enum class PlaybackEnd {
    playedOut,   // the source ended and the server has played all of it
    serverGone,  // no server, or it went away
    noDevice,    // the server has no output for it
    timedOut,    // the server did not answer
    killed,      // the server ended the stream
    refused,     // the server would not take it
};

// Whether what a stream plays reaches a listener, as far as the server
// shows it.
enum class StreamHearing {
    unknown,       // not yet: the stream is opening, or the server has not taken samples
    heard,         // the server takes our samples for an output device
    notAnswering,  // the server has said nothing of the stream for two seconds
    noDevice,      // it plays into a sink that is no device
};

// What a playback stream plays, pulled on the sound server's thread.
class PlaybackSource {
public:
    virtual ~PlaybackSource() = default;
    // Up to `bytes` bytes of interleaved signed 16-bit frames; fewer when
    // none are ready yet. `ended` turns true once nothing more will come.
    virtual std::size_t pull(char* data, std::size_t bytes, bool* ended) = 0;
};

// What a playback stream is and who hears of it.
struct PlaybackRequest {
    int sampleRate = 48000;
    int channels = 2;
    // What the desktop's mixers show for it: what rings ("Wecker 1").
    std::string name;
    std::shared_ptr<PlaybackSource> source;
    // Once, on the server's thread, when it ends; never after a stop.
    std::function<void(PlaybackEnd)> ended;
    // On the server's thread, each time its hearing changes.
    std::function<void(StreamHearing)> hearing;
};

// One playback stream of our own, on the loop's thread. The server asks for
// samples and always gets them: what the source has, then silence, so a
// source that falls behind is heard again as soon as it catches up. A
// stream the server has said nothing of for two seconds while it should
// sound is told as not answering, and heard again at the server's next word.
class PulsePlayback {
public:
    // `finish` ends this playback with a report, or none: its owner closes
    // it and lets it go.
    using Finish = std::function<void(PulsePlayback&, std::optional<PlaybackEnd>)>;

    PulsePlayback(quint64 id, PlaybackRequest request, Finish finish, std::function<void()> hearingChanged);
    ~PulsePlayback();
    PulsePlayback(const PulsePlayback&) = delete;
    PulsePlayback& operator=(const PulsePlayback&) = delete;

    quint64 id() const { return id_; }
    bool isOpen() const { return stream_ != nullptr; }
    // Opens the stream on a ready connection; why, when the server would
    // not take it at once (the owner ends it then).
    std::optional<PlaybackEnd> open(pa_context* context);
    // Closes the stream without a word to the server's callbacks and tells
    // `end`, once.
    void close(std::optional<PlaybackEnd> end);
    // The watch over the server: a stream that should sound and has had no
    // word from the server for two seconds counts as not answering.
    void check(pa_usec_t now);
    bool stalled() const { return stalled_; }
    bool onStandIn() const { return onStandIn_; }
    // It wants the watch: it opens or sounds.
    bool watched() const { return stream_ && sounding_; }

    static constexpr pa_usec_t kAnswerWithin = 2 * PA_USEC_PER_SEC;

private:
    PlaybackEnd failure() const;
    void setHearing(StreamHearing hearing);
    void followDevice();
    void stall(bool stalled);
    void heardFromServer();
    void drain();
    void dropOperations();
    static void onState(pa_stream* s, void* userdata);
    static void onMoved(pa_stream* s, void* userdata);
    static void onWrite(pa_stream* s, std::size_t bytes, void* userdata);
    static void onDrained(pa_stream*, int success, void* userdata);
    static void onTiming(pa_stream*, int success, void* userdata);

    quint64 id_;
    PlaybackRequest request_;
    pa_sample_spec sampleFormat_{};
    Finish finish_;
    std::function<void()> hearingChanged_;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    pa_operation* drain_ = nullptr;
    pa_operation* probe_ = nullptr;
    bool started_ = false;
    bool sounding_ = false;  // opening or playing: not yet played out
    bool stalled_ = false;
    bool onStandIn_ = false;
    pa_usec_t lastWord_ = 0;  // when the server last asked, answered, or the stream opened
    StreamHearing hearing_ = StreamHearing::unknown;
};

}  // namespace corvane
