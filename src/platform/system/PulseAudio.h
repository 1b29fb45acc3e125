#pragma once

#include <QtGlobal>

#include <cstdint>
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
};

// Muted, or the loudest channel below 1 % of the normal volume.
bool outputIsSilent(bool muted, std::uint32_t maxVolume);

// One connection to the PulseAudio (or PipeWire pulse) server on its own
// threaded main loop. It subscribes to sink, server and stream changes and
// keeps their state cached. While no server answers it asks again every
// second, so a server that starts later is found at once; an attempt costs
// well under a millisecond on the loop's own thread.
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
    // The server answered and the cache holds its state.
    bool isConnected() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

}  // namespace corvane
