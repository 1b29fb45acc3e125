// What starting and stopping a sound costs the main thread, how soon the
// first samples are ready for the output, and what a long file costs in
// memory while it plays. The sounds are made here with FFmpeg's encoders in
// a temporary folder (the long MP3 and the big WAVE take some seconds).
//
// Samples go to a stand-in output that pulls like a sound server, so the
// figures are the player's own on any machine, with or without a sound
// device; where pulseaudio can run, the same again on QAudioSink and a null
// sink of a server started here ("device" in the name).
//
// The tick asks the sound server's state every fifth second: that stays far
// below its budget too.
#include <benchmark/benchmark.h>

#include "../tests/GeneratedSound.h"
#include "../tests/NullSinkServer.h"
#include "BenchMain.h"
#include "../tests/FakeSoundOutput.h"
#include "platform/system/PulseAudio.h"
#include "platform/system/SoundFeed.h"
#include "platform/system/StreamingSoundPlayer.h"
#include "services/AudioService.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

using namespace corvane;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

long residentKb() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// Made once, on first use.
QString sound(const char* name) {
    static std::map<QString, QString> made;
    const QString key = QString::fromLatin1(name);
    if (auto it = made.find(key); it != made.end()) return it->second;
    test::SoundRecipe recipe;
    recipe.sample = [](int64_t frame, int channel) {
        return int16_t(std::lround(9000.0 * std::sin(double(frame) * (0.0627 + 0.01 * channel))));
    };
    QString path;
    if (key == u"mp3-4min") {
        recipe = {"mp3", AV_CODEC_ID_MP3, 44100, 2, 240.0, 128000, recipe.sample};
        path = folder().filePath(QStringLiteral("vier.mp3"));
    } else if (key == u"mp3-30min") {
        recipe = {"mp3", AV_CODEC_ID_MP3, 44100, 1, 1800.0, 64000, recipe.sample};
        path = folder().filePath(QStringLiteral("dreissig.mp3"));
    } else if (key == u"m4a-30min") {
        // The MP4 muxer writes the index after the samples, as phones and
        // many converters leave it: the open must seek to the end for it.
        recipe = {"ipod", AV_CODEC_ID_AAC, 44100, 2, 1800.0, 128000, recipe.sample};
        path = folder().filePath(QStringLiteral("dreissig.m4a"));
    } else if (key == u"wav-450mb") {
        // 44.1 kHz stereo 16-bit: 450 MB are some 44 minutes.
        recipe = {"wav", AV_CODEC_ID_PCM_S16LE, 44100, 2, 450.0 * 1024 * 1024 / 176400, 0, recipe.sample};
        path = folder().filePath(QStringLiteral("gross.wav"));
    }
    if (!path.isEmpty() && !test::writeSound(path, recipe)) path.clear();
    made[key] = path;
    return path;
}

SoundSettings settingsFor(const char* which) {
    SoundSettings s;
    s.loop = true;
    s.volume = 80;
    const QString name = QString::fromLatin1(which);
    if (name == u"tone") {
        s.source = SoundSource::builtIn;
    } else if (name == u"system-oga") {
        s.source = SoundSource::customFile;
        s.customFilePath = QStringLiteral("/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga");
    } else {
        s.source = SoundSource::customFile;
        s.customFilePath = sound(which);
    }
    return s;
}

struct Rig {
    std::shared_ptr<FakeSoundOutput::Hub> hub = std::make_shared<FakeSoundOutput::Hub>();
    AudioService service{std::make_unique<StreamingSoundPlayerFactory>(FakeSoundOutput::maker(hub)), nullptr};
};

// Milliseconds of one measure over the iterations: their mean and the worst.
struct Timing {
    double sum = 0, worst = 0;
    void add(double ms) {
        sum += ms;
        worst = std::max(worst, ms);
    }
    void report(benchmark::State& state, const std::string& name, const char* worstName = nullptr) const {
        state.counters[name + "_ms"] = sum / double(state.iterations());
        if (worstName) state.counters[worstName] = worst;
    }
};

SoundFeed* feedOf(const AudioService& service) {
    auto* player = dynamic_cast<StreamingSoundPlayer*>(service.currentPlayer(AudioChannel::alarm));
    return player ? player->feed() : nullptr;
}

// As above on the real output: the first samples count once QAudioSink has
// pulled them; "closed" is the time from stop until the sink has stopped on
// its own thread.
void BM_PlayAndStopOnDevice(benchmark::State& state, const char* which) {
    const SoundSettings s = settingsFor(which);
    if (s.source == SoundSource::customFile && !QFileInfo(s.customFilePath.value_or(QString())).isFile()) {
        state.SkipWithError("sound missing");
        return;
    }
    // Started before Qt first looks for sound devices: nothing before this
    // touches them.
    if (!test::NullSinkServer::instance().running()) {
        state.SkipWithError("pulseaudio cannot start");
        return;
    }
    AudioService service(std::make_unique<StreamingSoundPlayerFactory>(), nullptr);
    Timing play, stop, first, closed;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        service.play(AudioChannel::alarm, s, QStringLiteral("bench"), 5.0);
        const double p = msSince(t0);
        SoundFeed* feed = feedOf(service);
        if (!feed || service.lastWarning()) {
            state.SkipWithError("did not play");
            return;
        }
        while (feed->framesHandedOut() == 0 && msSince(t0) < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double f = msSince(t0);
        const Clock::time_point t1 = Clock::now();
        service.stop(AudioChannel::alarm);
        const double st = msSince(t1);
        // The sink closes on the audio thread: silent from then on at the latest.
        while (DeviceSoundOutput::openSinks() > 0 && msSince(t1) < 2000) std::this_thread::yield();
        closed.add(msSince(t1));
        play.add(p);
        stop.add(st);
        first.add(f);
        QCoreApplication::processEvents();
    }
    play.report(state, "play", "play_worst_ms");
    stop.report(state, "stop", "stop_worst_ms");
    first.report(state, "first_samples", "first_worst_ms");
    closed.report(state, "closed", "closed_worst_ms");
}
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, tone, "tone")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, system_oga, "system-oga")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, mp3_4min, "mp3-4min")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, mp3_30min, "mp3-30min")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, m4a_30min, "m4a-30min")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, wav_450mb, "wav-450mb")->Iterations(30)->Unit(benchmark::kMillisecond);

// UI-thread time of play and of stop (with a fade, as an alarm starts), and
// the time from play until the first samples can be handed to the output.
void BM_PlayAndStop(benchmark::State& state, const char* which) {
    const SoundSettings s = settingsFor(which);
    if (s.source == SoundSource::customFile && !QFileInfo(s.customFilePath.value_or(QString())).isFile()) {
        state.SkipWithError("sound missing");
        return;
    }
    Rig rig;
    Timing play, stop, first;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        rig.service.play(AudioChannel::alarm, s, QStringLiteral("bench"), 5.0);
        const double p = msSince(t0);
        if (!rig.hub->playing || rig.service.lastWarning()) {
            state.SkipWithError("did not play");
            return;
        }
        benchmark::DoNotOptimize(rig.hub->playing->pull(1));
        first.add(msSince(t0));
        const Clock::time_point t1 = Clock::now();
        rig.service.stop(AudioChannel::alarm);
        stop.add(msSince(t1));
        play.add(p);
        QCoreApplication::processEvents();
    }
    play.report(state, "play", "play_worst_ms");
    stop.report(state, "stop", "stop_worst_ms");
    first.report(state, "first_samples");
}
BENCHMARK_CAPTURE(BM_PlayAndStop, tone, "tone")->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStop, system_oga, "system-oga")->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStop, mp3_4min, "mp3-4min")->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStop, mp3_30min, "mp3-30min")->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStop, m4a_30min, "m4a-30min")->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStop, wav_450mb, "wav-450mb")->Iterations(50)->Unit(benchmark::kMillisecond);

// The whole 30-minute file through the output as fast as it decodes, with
// the resident size sampled all along: it must not follow the file's length.
void BM_LongFileMemory(benchmark::State& state) {
    const SoundSettings s = settingsFor("mp3-30min");
    if (!QFileInfo(s.customFilePath.value_or(QString())).isFile()) {
        state.SkipWithError("sound missing");
        return;
    }
    Rig rig;
    long growth = 0;
    double seconds = 0;
    for (auto _ : state) {
        SoundSettings once = s;
        once.loop = false;
        const long before = residentKb();
        rig.service.play(AudioChannel::alarm, once, QStringLiteral("bench"));
        qint64 frames = 0;
        while (rig.hub->playing) {
            frames += qint64(rig.hub->playing->pull(48000).size() / 2);
            growth = std::max(growth, residentKb() - before);
        }
        seconds = double(frames) / 48000;
        QCoreApplication::processEvents();
    }
    state.counters["played_s"] = seconds;
    state.counters["growth_MB"] = double(growth) / 1024;
}
BENCHMARK(BM_LongFileMemory)->Iterations(1)->Unit(benchmark::kSecond);

void BM_OutputState(benchmark::State& state) {
    PulseAudio pulse;
    for (auto _ : state) benchmark::DoNotOptimize(pulse.outputState());
}
BENCHMARK(BM_OutputState);

}  // namespace

int main(int argc, char** argv) { return corvane::bench::runWithQt<QCoreApplication>(argc, argv); }
