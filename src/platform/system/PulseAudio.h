#pragma once

#include "platform/system/AudioOutputStatus.h"
#include "platform/system/PulsePlayback.h"

#include <QtGlobal>

#include <memory>
#include <string>

namespace corvane {

// The program's connection to the PulseAudio (or PipeWire pulse) server: it
// keeps the output's state cached for anyone to read, and plays streams of
// our own. Everything that talks to the server happens on the connection's
// own thread; what is asked here returns at once.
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
    void setSoundAwaited(bool awaited) override;
    // The server answered and the cache holds its state.
    bool isConnected() const;

    struct Format {
        int sampleRate = 48000;
        int channels = 2;
    };
    // What a stream should play: the default output's rate and at most two
    // channels; 48 kHz stereo until the server has said.
    Format playbackFormat() const;

    // Plays what `request` names once the server is there. Returns at once;
    // its reports come on the server's thread.
    quint64 startPlayback(PlaybackRequest request);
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
