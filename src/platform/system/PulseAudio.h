#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// One stream that an application plays into the sound server.
struct SinkInputInfo {
    qint64 pid = -1;  // application.process.id, -1 when the stream names none
    bool corked = false;

    bool operator==(const SinkInputInfo&) const = default;
};

// Whether what the program plays would be heard, and if not, why.
enum class OutputState {
    audible,   // or not known yet
    muted,     // muted or below 1 % volume
    noServer,  // no sound server answers
    noDevice,  // the server has no output device
};

// What the program asks of the sound server. Answers come from a cache the
// server keeps up to date, so asking never waits.
class AudioOutputStatus {
public:
    virtual ~AudioOutputStatus() = default;
    // Nothing played now would be heard: the default output is muted or
    // below 1 % volume, or there is no output at all.
    bool isOutputSilent() const { return outputState() != OutputState::audible; }
    virtual OutputState outputState() const = 0;
    // The streams now playing or paused; nullopt while no server answers.
    virtual std::optional<std::vector<SinkInputInfo>> sinkInputs() const = 0;
    // Calls `changed`, on any thread, each time outputState() changes, until
    // unwatch() of the returned number has returned. 0: nothing is watched.
    virtual int watch(std::function<void()> changed) {
        (void)changed;
        return 0;
    }
    virtual void unwatch(int watcher) { (void)watcher; }
};

// Muted, or the loudest channel below 1 % of the normal volume.
bool outputIsSilent(bool muted, std::uint32_t maxVolume);

// How a playback stream ended, as the server's thread saw it.
enum class PlaybackEnd {
    playedOut,   // the source ended and the server has played all of it
    serverGone,  // no server, or it went away
    noDevice,    // the server has no output for it
    timedOut,    // the server did not answer
    killed,      // the server ended the stream
    refused,     // the server would not take it
};

// What a playback stream plays, pulled on the sound server's thread.
class PlaybackSource {
public:
    virtual ~PlaybackSource() = default;
    // Up to `bytes` bytes of interleaved signed 16-bit frames; fewer when
    // none are ready yet. `ended` turns true once nothing more will come.
    virtual std::size_t pull(char* data, std::size_t bytes, bool* ended) = 0;
};

// One connection to the PulseAudio (or PipeWire pulse) server on its own
// threaded main loop. It subscribes to sink, server and stream changes and
// keeps their state cached, and it plays streams of our own.
//
// A server that is missing or goes away is asked for again on that thread:
// at once when its socket appears, and otherwise after a pause that doubles
// up to half a minute, so waiting costs next to nothing.
// It never starts a server of its own.
class PulseAudio final : public AudioOutputStatus {
public:
    // `server` names the server to reach ("unix:/path"); empty: the user's
    // own, as PULSE_SERVER or the session says.
    explicit PulseAudio(std::string server = {});
    ~PulseAudio() override;
    PulseAudio(const PulseAudio&) = delete;
    PulseAudio& operator=(const PulseAudio&) = delete;

    // The program's one connection, made on first use.
    static PulseAudio& shared();

    OutputState outputState() const override;
    std::optional<std::vector<SinkInputInfo>> sinkInputs() const override;
    int watch(std::function<void()> changed) override;
    void unwatch(int watcher) override;
    // The server answered and the cache holds its state.
    bool isConnected() const;

    struct Format {
        int sampleRate = 48000;
        int channels = 2;
    };
    // What a stream should play: the default output's rate and at most two
    // channels; 48 kHz stereo until the server has said.
    Format playbackFormat() const;

    using PlaybackReport = std::function<void(PlaybackEnd)>;
    // Plays `source` in `format` once the server is there; `report` is
    // called once, on the server's thread, when it ends. Returns at once.
    quint64 startPlayback(Format format, std::shared_ptr<PlaybackSource> source, PlaybackReport report);
    // Ends a playback without a report; returns at once.
    void stopPlayback(quint64 playback);
    // Playback streams not yet closed on the server's thread: for tests and
    // measurements.
    int openPlaybacks() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace corvane
