// What starting and stopping a sound costs the main thread, how soon the
// first samples are ready for the output, and what a long file costs in
// memory while it plays. The sounds are made here with FFmpeg's encoders in
// a temporary folder (the long MP3 and the big WAVE take some seconds).
//
// Samples go to a stand-in output that pulls like a sound server, so the
// figures are the player's own on any machine, with or without a sound
// device; where pulseaudio can run, the same again on our own stream into a
// null sink of a server started here ("device" in the name), heard at the
// sink's monitor. There too: play and stop with the server frozen, play and
// stop while the file's first read hangs, the longest silence when one read
// of a ringing file is held 1.5 s, the sound back after the decoder was held
// behind and after the server restarted, the quit with a frozen server, the
// memory of a ringing alarm and of what its decoder keeps ahead, and what
// waiting for a missing server costs its thread; and how soon the alarms
// page and a ringing alert say so when the server stops answering, or never
// answers at all.
//
// Reading the sound server's state from its cache stays far below its budget
// too.
#include <benchmark/benchmark.h>

#include "BenchMain.h"
#include "../tests/FakeSoundOutput.h"
#include "../tests/GeneratedSound.h"
#include "../tests/HeldReads.h"
#include "../tests/NullSinkServer.h"
#include "../tests/SinkMonitor.h"
#include "appmodel/AlertCenter.h"
#include "platform/system/AudioStream.h"
#include "platform/system/PulseAudio.h"
#include "platform/system/SoundFeed.h"
#include "platform/system/StreamingSoundPlayer.h"
#include "services/AudioService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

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

// Bytes the allocator has handed out and not taken back, in every arena.
size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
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
    } else if (key == u"broken-mp3") {
        // Bytes that are no sound at all, as a damaged download is.
        path = folder().filePath(QStringLiteral("kaputt.mp3"));
        QFile f(path);
        QByteArray noise(64 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
        if (!f.open(QIODevice::WriteOnly) || f.write(noise) != noise.size()) path.clear();
        made[key] = path;
        return path;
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
    int count = 0;
    void add(double ms) {
        sum += ms;
        worst = std::max(worst, ms);
        ++count;
    }
    void report(benchmark::State& state, const std::string& name, const char* worstName = nullptr) const {
        state.counters[name + "_ms"] = count > 0 ? sum / count : 0.0;
        if (worstName) state.counters[worstName] = worst;
    }
};

SoundFeed* feedOf(const AudioService& service) {
    auto* player = dynamic_cast<StreamingSoundPlayer*>(service.currentPlayer(AudioChannel::alarm));
    return player ? player->feed() : nullptr;
}

// The program's connection to the shared null-sink server, and an ear at
// its sink's monitor.
struct Device {
    bool ready = false;
    test::SinkMonitor monitor;
    Device() {
        if (!test::NullSinkServer::instance().running()) return;
        monitor.attach(test::NullSinkServer::instance().address());
        const Clock::time_point t0 = Clock::now();
        while ((!PulseAudio::shared().isConnected() || !monitor.recording()) && msSince(t0) < 10000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ready = PulseAudio::shared().isConnected() && monitor.recording();
    }
    static Device& instance() {
        static Device device;
        return device;
    }
    // Waits, with the event loop running, until the monitor heard sound
    // after `since`; the milliseconds from `since`, or -1.
    double heardAfter(Clock::time_point since, double limitMs) { return heardAfterOn(monitor, since, limitMs); }
    static double heardAfterOn(const test::SinkMonitor& ear, Clock::time_point since, double limitMs) {
        // Counted when the ear reports it: its own 10 ms of recording and
        // the server's latency are included, never left out.
        while (!ear.loudSince(since) && msSince(since) < limitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        return ear.loudSince(since) ? msSince(since) : -1.0;
    }
    void quietFor(double ms) {
        const Clock::time_point t0 = Clock::now();
        while (msSince(monitor.lastLoud()) < ms && msSince(t0) < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// `which` at full volume, when both it and the device are there; otherwise
// the benchmark is skipped with the reason.
std::optional<SoundSettings> fullVolumeOnDevice(benchmark::State& state, const char* which) {
    SoundSettings s = settingsFor(which);
    if (s.source == SoundSource::customFile && !QFileInfo(s.customFilePath.value_or(QString())).isFile()) {
        state.SkipWithError("sound missing");
        return std::nullopt;
    }
    if (!Device::instance().ready) {
        state.SkipWithError("pulseaudio cannot start");
        return std::nullopt;
    }
    s.volume = 100;
    return s;
}

// As above on the real output, without a fade: the first samples count once
// the sink's monitor hears them; "closed" is the time from stop until the
// stream is closed on the server's thread.
void BM_PlayAndStopOnDevice(benchmark::State& state, const char* which) {
    const std::optional<SoundSettings> chosen = fullVolumeOnDevice(state, which);
    if (!chosen) return;
    const SoundSettings& s = *chosen;
    Device& device = Device::instance();
    AudioService service;
    Timing play, stop, first, closed;
    for (auto _ : state) {
        device.quietFor(100);
        const Clock::time_point t0 = Clock::now();
        service.play(AudioChannel::alarm, s, QStringLiteral("bench"));
        const double p = msSince(t0);
        if (!feedOf(service) || service.lastWarning()) {
            state.SkipWithError("did not play");
            return;
        }
        const double f = device.heardAfter(t0, 2000);
        if (f < 0) {
            state.SkipWithError("nothing heard at the sink");
            return;
        }
        const Clock::time_point t1 = Clock::now();
        service.stop(AudioChannel::alarm);
        const double st = msSince(t1);
        while (PulseAudio::shared().openPlaybacks() > 0 && msSince(t1) < 2000) std::this_thread::yield();
        closed.add(msSince(t1));
        play.add(p);
        stop.add(st);
        first.add(f);
        QCoreApplication::processEvents();
    }
    play.report(state, "play", "play_worst_ms");
    stop.report(state, "stop", "stop_worst_ms");
    first.report(state, "first_heard", "first_heard_worst_ms");
    closed.report(state, "closed", "closed_worst_ms");
}
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, tone, "tone")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, system_oga, "system-oga")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, mp3_4min, "mp3-4min")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, mp3_30min, "mp3-30min")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, m4a_30min, "m4a-30min")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayAndStopOnDevice, wav_450mb, "wav-450mb")->Iterations(30)->Unit(benchmark::kMillisecond);

// A server of this measure's own, the program's connection to it, and an
// ear at its sink.
struct OwnServer {
    test::PulseServer server;
    std::unique_ptr<PulseAudio> pulse;
    test::SinkMonitor monitor;
    bool start() {
        if (!server.start(true)) return false;
        if (!pulse) pulse = std::make_unique<PulseAudio>(server.address());
        monitor.attach(server.address());
        const Clock::time_point t0 = Clock::now();
        while ((!pulse->isConnected() || !monitor.recording()) && msSince(t0) < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return pulse->isConnected() && monitor.recording();
    }
    std::unique_ptr<StreamingSoundPlayerFactory> factory() {
        return std::make_unique<StreamingSoundPlayerFactory>(
            [p = pulse.get()] { return std::make_unique<PulseSoundOutput>(*p); });
    }
    void freeze(bool frozen) { ::kill(pid_t(server.pid()), frozen ? SIGSTOP : SIGCONT); }
};

// Play and stop on the UI thread while the server is frozen (SIGSTOP), as
// a server stuck in a swap storm or a debugger is; then what the quit
// costs: the model's shutdown and the end of the connection, the work left
// when the event loop has ended.
void BM_PlayAndStopWithFrozenServer(benchmark::State& state) {
    OwnServer own;
    if (!own.start()) {
        state.SkipWithError("pulseaudio cannot start");
        return;
    }
    auto service = std::make_unique<AudioService>(own.factory(), own.pulse.get());
    const SoundSettings s = settingsFor("mp3-4min");
    service->play(AudioChannel::alarm, s, QStringLiteral("bench"));
    own.freeze(true);
    Timing play, stop;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        service->play(AudioChannel::alarm, s, QStringLiteral("bench"));
        play.add(msSince(t0));
        const Clock::time_point t1 = Clock::now();
        service->stop(AudioChannel::alarm);
        stop.add(msSince(t1));
        QCoreApplication::processEvents();
    }
    service->play(AudioChannel::alarm, s, QStringLiteral("bench"));
    const Clock::time_point q = Clock::now();
    service.reset();
    own.pulse.reset();
    state.counters["quit_ms"] = msSince(q);
    own.freeze(false);
    play.report(state, "play", "play_worst_ms");
    stop.report(state, "stop", "stop_worst_ms");
}
BENCHMARK(BM_PlayAndStopWithFrozenServer)->Iterations(30)->Unit(benchmark::kMillisecond);

std::atomic<int> g_holdNextReadMs{0};
std::atomic<Clock::rep> g_released{0};
// The next read of a sound file is held, once: the open of a file on a disk
// that spins up or on a network home that does not answer.
void holdOnce() {
    if (const int ms = g_holdNextReadMs.exchange(0)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        g_released = Clock::now().time_since_epoch().count();
    }
}
Clock::time_point released() { return Clock::time_point(Clock::duration(g_released.load())); }

// Play while the file's first read hangs for a second: the UI thread's part
// of play, and of a stop during the hang; the time from the read's return
// until the sink hears the sound (the file's, or for a broken file the
// built-in tone with its warning); and whether anything is heard after a
// stop during the hang (it must not be).
void BM_PlayWithHangingFileRead(benchmark::State& state, const char* which) {
    const std::optional<SoundSettings> chosen = fullVolumeOnDevice(state, which);
    if (!chosen) return;
    const SoundSettings& s = *chosen;
    Device& device = Device::instance();
    const bool broken = QLatin1String(which) == QLatin1String("broken-mp3");
    AudioService service;
    AudioStream::setFileReadHook(&holdOnce);
    Timing play, stop, heard;
    int lateSounds = 0;
    const auto holdOver = [] {
        const Clock::time_point t0 = Clock::now();
        while ((g_holdNextReadMs.load() != 0 || released() == Clock::time_point()) && msSince(t0) < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    };
    for (auto _ : state) {
        device.quietFor(100);
        g_released = 0;
        g_holdNextReadMs = 1000;
        Clock::time_point t0 = Clock::now();
        service.play(AudioChannel::alarm, s, QStringLiteral("bench"));
        play.add(msSince(t0));
        holdOver();
        const double ms = device.heardAfter(released(), 3000);
        if (ms < 0 || service.isPlayingFallback(AudioChannel::alarm) != broken) {
            state.SkipWithError("not heard as expected");
            break;
        }
        heard.add(ms);
        service.stop(AudioChannel::alarm);

        // Stopped while the read hangs: nothing may sound once it returns.
        device.quietFor(100);
        g_released = 0;
        g_holdNextReadMs = 1000;
        t0 = Clock::now();
        service.play(AudioChannel::alarm, s, QStringLiteral("bench"));
        play.add(msSince(t0));
        const Clock::time_point wait = Clock::now();
        while (msSince(wait) < 100) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        t0 = Clock::now();
        service.stop(AudioChannel::alarm);
        stop.add(msSince(t0));
        holdOver();
        if (device.heardAfter(released(), 500) >= 0 || service.lastWarning()) ++lateSounds;
    }
    AudioStream::setFileReadHook(nullptr);
    play.report(state, "play", "play_worst_ms");
    stop.report(state, "stop_during_hang", "stop_during_hang_worst_ms");
    heard.report(state, "heard_after_read", "heard_after_read_worst_ms");
    state.counters["late_sounds"] = lateSounds;
}
BENCHMARK_CAPTURE(BM_PlayWithHangingFileRead, mp3_4min, "mp3-4min")->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PlayWithHangingFileRead, broken_mp3, "broken-mp3")->Iterations(10)->Unit(benchmark::kMillisecond);

std::atomic<int> g_readDelayMs{0};
std::atomic<Clock::rep> g_lastSlowRead{0};
std::atomic<Clock::rep> g_caughtUp{0};
void slowRead() {
    if (const int ms = g_readDelayMs.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        g_lastSlowRead = Clock::now().time_since_epoch().count();
    } else if (g_lastSlowRead.load() != 0 && g_caughtUp.load() == 0) {
        g_caughtUp = Clock::now().time_since_epoch().count();
    }
}

// The decoder's reads held 1.5 s each until what was decoded ahead has run
// out and the sink hears silence: the time from the first quick read after
// them until the sound is heard again.
void BM_SoundBackAfterDecoderCatchesUp(benchmark::State& state) {
    OwnServer own;
    if (!own.start()) {
        state.SkipWithError("pulseaudio cannot start");
        return;
    }
    const QString path = folder().filePath(QStringLiteral("aufholen.wav"));
    test::SoundRecipe recipe;
    recipe.sampleRate = 48000;
    recipe.channels = 2;
    recipe.seconds = 300;
    recipe.sample = [](int64_t frame, int) { return int16_t(std::lround(12000.0 * std::sin(double(frame) * 0.05))); };
    if (!test::writeSound(path, recipe)) {
        state.SkipWithError("no sound");
        return;
    }
    SoundSettings s;
    s.source = SoundSource::customFile;
    s.customFilePath = path;
    s.volume = 100;
    AudioService service(own.factory(), own.pulse.get());
    AudioStream::setFileReadHook(&slowRead);
    Timing back;
    for (auto _ : state) {
        g_lastSlowRead = g_caughtUp = 0;
        service.play(AudioChannel::alarm, s, QStringLiteral("bench"));
        if (own.monitor.lastLoud() < Clock::now() - std::chrono::seconds(1) &&
            Device::heardAfterOn(own.monitor, Clock::now(), 3000) < 0) {
            state.SkipWithError("not heard");
            break;
        }
        g_readDelayMs = 1500;
        const Clock::time_point held = Clock::now();
        while ((msSince(held) < 1000 || msSince(own.monitor.lastLoud()) < 300) && msSince(held) < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        g_readDelayMs = 0;
        while (g_caughtUp.load() == 0 && msSince(held) < 35000) QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const Clock::time_point caughtUp{Clock::duration(g_caughtUp.load())};
        const double ms = Device::heardAfterOn(own.monitor, caughtUp, 3000);
        if (ms < 0) {
            state.SkipWithError("the sound did not come back");
            break;
        }
        back.add(ms);
        service.stop(AudioChannel::alarm);
    }
    AudioStream::setFileReadHook(nullptr);
    back.report(state, "back", "back_worst_ms");
}
BENCHMARK(BM_SoundBackAfterDecoderCatchesUp)->Iterations(3)->Unit(benchmark::kMillisecond);

// An alarm's file rings on the real output; one of its reads is held 1.5 s
// (a disk spinning up, a busy network home): the longest silence the sink's
// monitor then hears, counted in the sink's own samples.
void BM_OneReadHeldOnDevice(benchmark::State& state) {
    const std::optional<SoundSettings> chosen = fullVolumeOnDevice(state, "mp3-4min");
    if (!chosen) return;
    Device& device = Device::instance();
    AudioService service;
    test::HeldReads reads;
    Timing gap;
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        service.play(AudioChannel::alarm, *chosen, QStringLiteral("bench"));
        if (device.heardAfter(t0, 3000) < 0) {
            state.SkipWithError("not heard");
            break;
        }
        const Clock::time_point ringing = Clock::now();
        while (msSince(ringing) < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        device.monitor.watchGaps();
        reads.holdNext(1500);
        const Clock::time_point asked = Clock::now();
        while (!reads.heldOver() && msSince(asked) < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const Clock::time_point after = Clock::now();
        while (msSince(after) < 1000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!reads.heldOver() || !device.monitor.loudSince(Clock::now() - std::chrono::milliseconds(200))) {
            state.SkipWithError("the read was not held, or the sound did not go on");
            break;
        }
        gap.add(device.monitor.longestGapMs());
        service.stop(AudioChannel::alarm);
    }
    gap.report(state, "longest_gap", "longest_gap_worst_ms");
}
BENCHMARK(BM_OneReadHeldOnDevice)->Iterations(5)->Unit(benchmark::kMillisecond);

// The process's threads of that name: "corvane-pulse" for the server
// connections, "corvane-decode" for the sounds' decoders.
QStringList threadsNamed(const QByteArray& name) {
    const QDir tasks(QStringLiteral("/proc/self/task"));
    QStringList found;
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) found << tid;
    }
    return found;
}

// A thread's time on the processor in nanoseconds, from the scheduler's
// account of it; -1 when it is gone.
long long threadNs(const QString& tid) {
    QFile stat(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    return stat.readAll().split(' ').value(0).toLongLong();
}

// An alarm's sound at 48 kHz stereo once its decoder has filled what it
// keeps ahead: the buffer's bytes, the heap the whole sounding alert holds
// (buffer, decoder, player), counted by the allocator (the resident size
// would hide it in memory the allocator kept from earlier work), and the
// decoding thread's time on the processor until it was full.
void BM_DecodeAheadMemory(benchmark::State& state, const char* which) {
    const SoundSettings s = settingsFor(which);
    if (s.source == SoundSource::customFile && !QFileInfo(s.customFilePath.value_or(QString())).isFile()) {
        state.SkipWithError("sound missing");
        return;
    }
    Rig rig;
    double buffer = 0, heap = 0, ahead = 0, fillCpu = 0;
    for (auto _ : state) {
        const QStringList decodersBefore = threadsNamed("corvane-decode");
        const size_t heapBefore = heapInUse();
        rig.service.play(AudioChannel::alarm, s, QStringLiteral("bench"));
        SoundFeed* feed = feedOf(rig.service);
        if (!feed) {
            state.SkipWithError("did not play");
            return;
        }
        // Full once it grows no more.
        qint64 last = -1;
        const Clock::time_point t0 = Clock::now();
        while (msSince(t0) < 10000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            const qint64 now = feed->bufferedFrames();
            if (now == last && now > 0) break;
            last = now;
        }
        const AudioStream::Format format = feed->format();
        buffer = double(feed->capacityFrames() * format.channels * 2) / (1024 * 1024);
        ahead = double(feed->bufferedFrames()) / format.sampleRate;
        heap = (double(heapInUse()) - double(heapBefore)) / (1024 * 1024);
        QStringList decoders = threadsNamed("corvane-decode");
        for (const QString& tid : decodersBefore) decoders.removeAll(tid);
        fillCpu = decoders.size() == 1 ? double(threadNs(decoders[0])) / 1e6 : -1.0;
        rig.service.stop(AudioChannel::alarm);
        QCoreApplication::processEvents();
    }
    state.counters["buffer_MB"] = buffer;
    state.counters["ahead_s"] = ahead;
    state.counters["heap_MB"] = heap;
    state.counters["fill_cpu_ms"] = fillCpu;
}
BENCHMARK_CAPTURE(BM_DecodeAheadMemory, tone, "tone")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DecodeAheadMemory, mp3_4min, "mp3-4min")->Iterations(1)->Unit(benchmark::kMillisecond);

// An alarm rings; its server is killed and started again: the time until
// the server takes the alarm's samples again, counted from the new server's
// start and from its first answer, and until the sink's monitor hears them.
void BM_SoundBackAfterServerRestart(benchmark::State& state) {
    OwnServer own;
    if (!own.start()) {
        state.SkipWithError("pulseaudio cannot start");
        return;
    }
    AudioService service(own.factory(), own.pulse.get());
    AlertCenter alerts(service);
    alerts.raise(AlertItem{QStringLiteral("A"), QStringLiteral("Wecker"), QString()}, settingsFor("tone"), 0.0);
    Timing fromStart, fromAnswer, heard, connectedAfter, rungAfter;
    for (auto _ : state) {
        if (Device::heardAfterOn(own.monitor, Clock::now() - std::chrono::milliseconds(200), 3000) < 0) {
            state.SkipWithError("not ringing");
            break;
        }
        own.server.stop();
        const Clock::time_point gone = Clock::now();
        while (!service.playFailure(AudioChannel::alarm) && msSince(gone) < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        while (msSince(gone) < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const Clock::time_point started = Clock::now();
        if (!own.server.start(true)) {
            state.SkipWithError("no restart");
            break;
        }
        const Clock::time_point answered = Clock::now();
        const double answerMs = std::chrono::duration<double, std::milli>(answered - started).count();
        // A null sink nobody listens to renders two seconds ahead at a time,
        // and a new stream waits for that block to end; a device does not.
        // The ear, a low-latency recording, keeps the sink as quick as one.
        own.monitor.attach(own.server.address());
        // We connect again and ring again (our part) ...
        double connected = -1, rung = -1;
        while (!(feedOf(service) && feedOf(service)->framesHandedOut() > 0) && msSince(answered) < 5000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            if (connected < 0 && own.pulse->isConnected()) connected = msSince(answered);
            if (rung < 0 && service.alarmOwner()) rung = msSince(answered);
        }
        // ... and the server takes the alarm's samples.
        const double taken = msSince(answered);
        // ... and the sink's monitor hears them.
        const double ms = Device::heardAfterOn(own.monitor, answered, 5000);
        if (ms < 0 || taken >= 5000) {
            state.SkipWithError("the alarm did not ring again");
            break;
        }
        fromAnswer.add(taken);
        fromStart.add(taken + answerMs);
        heard.add(ms + answerMs);
        connectedAfter.add(connected);
        rungAfter.add(rung);
    }
    connectedAfter.report(state, "connected_from_answer", "connected_from_answer_worst_ms");
    rungAfter.report(state, "rung_from_answer", "rung_from_answer_worst_ms");
    fromStart.report(state, "taken_from_start", "taken_from_start_worst_ms");
    fromAnswer.report(state, "taken_from_answer", "taken_from_answer_worst_ms");
    heard.report(state, "heard_from_start", "heard_from_start_worst_ms");
}
BENCHMARK(BM_SoundBackAfterServerRestart)->Iterations(5)->Unit(benchmark::kMillisecond);

// The time from `since` until the output's state leaves its all-clear (the
// alarms page's warning) and until the alert has a line of its own; -1 for
// what did not come within `limitMs`.
struct Warned {
    double card = -1, alert = -1;
};
Warned warnedAfter(const AudioService& service, const AlertCenter& alerts, Clock::time_point since, double limitMs) {
    Warned warned;
    while ((warned.card < 0 || warned.alert < 0) && msSince(since) < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (warned.card < 0 && service.outputState() != OutputState::audible) warned.card = msSince(since);
        if (warned.alert < 0 && !alerts.alerts().empty() && alerts.alerts().front().subtitle.contains(QLatin1Char('\n')))
            warned.alert = msSince(since);
    }
    return warned;
}

// The server freezes (SIGSTOP) while an alarm rings: how soon the alarms
// page and the alert say so, and how soon the sound is back after it thaws.
void BM_ServerStopsAnswering(benchmark::State& state) {
    OwnServer own;
    if (!own.start()) {
        state.SkipWithError("pulseaudio cannot start");
        return;
    }
    Timing card, alert, back;
    for (auto _ : state) {
        AudioService service(own.factory(), own.pulse.get());
        AlertCenter alerts(service);
        alerts.raise(AlertItem{QStringLiteral("A"), QStringLiteral("Wecker"), QStringLiteral("heute")},
                     settingsFor("tone"), 0.0);
        if (Device::heardAfterOn(own.monitor, Clock::now(), 3000) < 0) {
            state.SkipWithError("not ringing");
            break;
        }
        own.freeze(true);
        const Warned warned = warnedAfter(service, alerts, Clock::now(), 45000);
        own.freeze(false);
        const double heard = Device::heardAfterOn(own.monitor, Clock::now(), 5000);
        card.add(warned.card < 0 ? 45000 : warned.card);
        alert.add(warned.alert < 0 ? 45000 : warned.alert);
        back.add(heard < 0 ? 5000 : heard);
        alerts.silence();
        Device::heardAfterOn(own.monitor, Clock::now(), 500);
    }
    card.report(state, "card_warns", "card_warns_worst_ms");
    alert.report(state, "alert_warns", "alert_warns_worst_ms");
    back.report(state, "heard_after_thaw", "heard_after_thaw_worst_ms");
}
BENCHMARK(BM_ServerStopsAnswering)->Iterations(3)->Unit(benchmark::kMillisecond);

// The program starts against a server that accepts and never answers (one
// frozen before the connection is made), and an alarm rings at once: how
// soon the alarms page and the alert say there is no server.
void BM_StartAgainstAServerThatNeverAnswers(benchmark::State& state) {
    test::PulseServer server;
    if (!server.start(true)) {
        state.SkipWithError("pulseaudio cannot start");
        return;
    }
    Timing card, alert;
    for (auto _ : state) {
        ::kill(pid_t(server.pid()), SIGSTOP);
        const Clock::time_point start = Clock::now();
        {
            PulseAudio pulse(server.address());
            AudioService service(std::make_unique<StreamingSoundPlayerFactory>(
                                     [&pulse] { return std::make_unique<PulseSoundOutput>(pulse); }),
                                 &pulse);
            AlertCenter alerts(service);
            alerts.raise(AlertItem{QStringLiteral("A"), QStringLiteral("Wecker"), QStringLiteral("heute")},
                         settingsFor("tone"), 0.0);
            const Warned warned = warnedAfter(service, alerts, start, 40000);
            card.add(warned.card < 0 ? 40000 : warned.card);
            alert.add(warned.alert < 0 ? 40000 : warned.alert);
            alerts.silence();
        }
        ::kill(pid_t(server.pid()), SIGCONT);
    }
    card.report(state, "card_warns", "card_warns_worst_ms");
    alert.report(state, "alert_warns", "alert_warns_worst_ms");
}
BENCHMARK(BM_StartAgainstAServerThatNeverAnswers)->Iterations(3)->Unit(benchmark::kMillisecond);

// What the resident size does while an alarm rings on the real output, in
// real time; the 30 minutes themselves are measured through the stand-in
// output below, as fast as the file decodes.
void BM_RingingMemoryOnDevice(benchmark::State& state) {
    Device& device = Device::instance();
    if (!device.ready) {
        state.SkipWithError("pulseaudio cannot start");
        return;
    }
    const SoundSettings s = settingsFor("mp3-30min");
    AudioService service;
    long growth = 0;
    for (auto _ : state) {
        service.play(AudioChannel::alarm, s, QStringLiteral("bench"));
        const long before = residentKb();
        const Clock::time_point t0 = Clock::now();
        while (msSince(t0) < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            growth = std::max(growth, residentKb() - before);
        }
        service.stop(AudioChannel::alarm);
    }
    state.counters["growth_60s_MB"] = double(growth) / 1024;
}
BENCHMARK(BM_RingingMemoryOnDevice)->Iterations(1)->Unit(benchmark::kSecond);

// No server at all for 90 seconds (as on a machine without sound, or before
// the session's server starts): what the connection's thread costs while it
// waits, in per cent of one core. Other connections of this process (the
// shared one of the measures above) are told apart by being there before.
void BM_WaitingForAServer(benchmark::State& state) {
    for (auto _ : state) {
        const QStringList before = threadsNamed("corvane-pulse");
        test::PulseServer nobody;  // never started
        PulseAudio pulse(nobody.address());
        // The thread names itself once it runs, which a busy machine may delay.
        QStringList ours;
        const Clock::time_point made = Clock::now();
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ours = threadsNamed("corvane-pulse");
            for (const QString& tid : before) ours.removeAll(tid);
        } while (ours.size() != 1 && msSince(made) < 2000);
        if (ours.size() != 1) {
            state.SkipWithError("the connection's thread is not to be told apart");
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const long long start = threadNs(ours[0]);
        const Clock::time_point t1 = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(90));
        const long long used = threadNs(ours[0]) - start;
        const double wall = std::chrono::duration<double, std::nano>(Clock::now() - t1).count();
        if (start < 0 || used < 0) {
            state.SkipWithError("the connection's thread ended");
            return;
        }
        state.counters["thread_cpu_pct"] = 100.0 * double(used) / wall;
    }
}
BENCHMARK(BM_WaitingForAServer)->Iterations(1)->Unit(benchmark::kSecond);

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
