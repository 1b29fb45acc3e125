#include <gtest/gtest.h>

#include "DecodeWhole.h"
#include "GeneratedSound.h"
#include "HeldReads.h"
#include "HostileFiles.h"
#include "platform/system/AudioDecoder.h"
#include "platform/system/AudioStream.h"
#include "FakeSoundOutput.h"
#include "platform/system/SoundFeed.h"
#include "platform/system/StreamingSoundPlayer.h"
#include "TestWait.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

using namespace corvane;

namespace {

QString fixture(const char* name) {
    return QStringLiteral(CORVANE_TEST_DATA "/services/fixtures/sound/") + QString::fromUtf8(name);
}

int peak(const test::DecodedAudio& audio) {
    const auto* s = reinterpret_cast<const qint16*>(audio.pcm.constData());
    int best = 0;
    for (qsizetype i = 0; i < audio.pcm.size() / 2; ++i) best = std::max(best, std::abs(int(s[i])));
    return best;
}

// A short 8 kHz mono WAVE whose every sample is `value`.
std::unique_ptr<AudioStream> constantStream(const QTemporaryDir& dir, int16_t value, int frames) {
    test::SoundRecipe recipe;
    recipe.seconds = double(frames) / recipe.sampleRate;
    recipe.sample = [value](int64_t, int) { return value; };
    const QString path = dir.filePath(QStringLiteral("c%1-%2.wav").arg(value).arg(frames));
    if (!test::writeSound(path, recipe)) return nullptr;
    QString error;
    return AudioStream::openFile(path, &error);
}

// Everything the feed hands out until it has ended, or `limitFrames`
// (mono) frames; `ended` tells which.
std::vector<qint16> drain(SoundFeed& feed, qint64 limitFrames = 1 << 22, bool* ended = nullptr) {
    std::vector<qint16> all;
    std::vector<qint16> chunk(4096);
    const SoundFeed::Tap tap = feed.tap();
    SoundFeed::Pulled n;
    while (qint64(all.size()) < limitFrames && !n.ended) {
        n = tap.pull(reinterpret_cast<char*>(chunk.data()), chunk.size() * 2);
        all.insert(all.end(), chunk.begin(), chunk.begin() + std::ptrdiff_t(n.bytes / 2));
        if (n.bytes == 0) QThread::yieldCurrentThread();
    }
    if (ended) *ended = n.ended;
    return all;
}

int threadsOfThisProcess() {
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

}  // namespace

// Every container the sound picker accepts must really decode here; the
// fixtures are 0.3 s of a 440 Hz sine, mono.
TEST(AudioDecoder, EveryAcceptedFormatDecodesWithItsLength) {
    struct Case {
        const char* file;
        double tolerance;  // lossy codecs pad or trim a few milliseconds
    };
    const Case cases[] = {
        {"tone.wav", 0.0},   {"tone.aiff", 0.0},  {"tone.aif", 0.0},  {"tone.caf", 0.0},
        {"tone.flac", 0.0},  {"tone.oga", 0.0},   {"tone.mp3", 0.03}, {"tone.m4a", 0.03},
        {"tone.ogg", 0.03},  {"tone.opus", 0.03},
    };
    // The cases are exactly the list the pickers and the file dialog offer.
    QStringList covered;
    for (const Case& c : cases) covered << QString::fromLatin1(c.file).section(u'.', 1);
    std::sort(covered.begin(), covered.end());
    QStringList offered = decodableExtensions();
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(covered, offered);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const test::DecodeResult r = test::decodeAudioFile(fixture(c.file));
        ASSERT_TRUE(r.audio.has_value()) << r.error.toStdString();
        EXPECT_TRUE(r.error.isEmpty());
        EXPECT_NEAR(r.audio->duration(), 0.3, c.tolerance + 1e-9);
        EXPECT_EQ(r.audio->channels, 1);
        EXPECT_EQ(r.audio->pcm.size(), r.audio->frames() * 2);
        EXPECT_GT(peak(*r.audio), 3000) << "decoded to silence";
        EXPECT_EQ(probeAudioFile(fixture(c.file)), std::nullopt);
    }
}

TEST(AudioDecoder, BrokenFilesGiveAGermanReasonInsteadOfAudio) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        QString path;
        const char* reason;
    };
    const Case cases[] = {
        {fixture("truncated.m4a"), "Unbekanntes oder beschädigtes Audioformat."},
        {fixture("notes.mp3"), "Unbekanntes oder beschädigtes Audioformat."},
        {fixture("empty.wav"), "Die Datei ist leer."},
        {dir.filePath("missing.wav"), "Die Datei kann nicht geöffnet werden."},
        {dir.path(), "Keine gewöhnliche Datei."},
        // Never opened: a pipe would block, a device never end.
        {dir.filePath("pipe.wav"), "Keine gewöhnliche Datei."},
        {QStringLiteral("/dev/zero"), "Keine gewöhnliche Datei."},
        // Never read: more than the player would ever keep.
        {dir.filePath("film.wav"), "Die Datei ist zu groß (600 MB, höchstens 512 MB)."},
    };
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.wav")).constData(), 0600), 0);
    {
        QFile film(dir.filePath("film.wav"));
        ASSERT_TRUE(film.open(QIODevice::WriteOnly));
        ASSERT_TRUE(film.resize(qint64(600) * 1024 * 1024));  // sparse
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::optional<QString> reason;
        ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] { reason = probeAudioFile(c.path); }));
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
    }
}

// A pick is judged by its first frames: what would not play is refused
// with its reason, and the probe reads no further than those frames.
TEST(AudioDecoder, TheProbeRefusesWhatWouldNotPlayAndReadsOnlyTheStart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return dir.filePath(QString::fromUtf8(name)); };
    QFile tone(fixture("tone.wav"));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    const QByteArray wave = tone.readAll();
    QByteArray noise(3000, '\0');
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    const auto write = [](const QString& to, const QByteArray& bytes) {
        QFile f(to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    write(path("kaputt.mp3"), noise);
    write(path("kopf.wav"), wave.left(44));  // a header promising samples, and none
    write(path("abgeschnitten.wav"), wave.left(30));
    // 500 MB of silence behind a plain header: read whole, the player would
    // refuse it as too long; the probe only needs its start.
    QByteArray header = wave.left(44);
    const quint32 dataBytes = 500u * 1024 * 1024;
    for (int i = 0; i < 4; ++i) header[40 + i] = char(dataBytes >> (8 * i));
    write(path("stille.wav"), header);
    {
        QFile f(path("stille.wav"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(44 + qint64(dataBytes)));  // sparse
    }

    const struct {
        QString path;
        std::optional<QString> reason;
    } cases[] = {
        {path("kaputt.mp3"), QStringLiteral("Unbekanntes oder beschädigtes Audioformat.")},
        {fixture("notes.mp3"), QStringLiteral("Unbekanntes oder beschädigtes Audioformat.")},
        {fixture("truncated.m4a"), QStringLiteral("Unbekanntes oder beschädigtes Audioformat.")},
        {path("kopf.wav"), QStringLiteral("Die Datei enthält keine Audiodaten.")},
        {path("abgeschnitten.wav"), QStringLiteral("Unbekanntes oder beschädigtes Audioformat.")},
        {fixture("empty.wav"), QStringLiteral("Die Datei ist leer.")},
        {QStringLiteral("/dev/zero"), QStringLiteral("Keine gewöhnliche Datei.")},
        {path("stille.wav"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        std::optional<QString> reason;
        ASSERT_TRUE(corvane::test::endsWithin(std::chrono::seconds(5), [&] { reason = probeAudioFile(c.path); }));
        EXPECT_EQ(reason, c.reason);
    }
    EXPECT_EQ(soundRefusal(path("kaputt.mp3"), QStringLiteral("Mein Wecker.mp3")),
              QStringLiteral("„Mein Wecker.mp3“ ist keine lesbare Audiodatei (Unbekanntes oder beschädigtes Audioformat)"));
    EXPECT_EQ(soundRefusal(fixture("tone.ogg"), QStringLiteral("tone.ogg")), std::nullopt);
}

TEST(AudioDecoder, CutOffDataKeepsTheCleanPartAndHeaderOnlyIsEmpty) {
    QFile f(fixture("tone.wav"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();

    const test::DecodeResult cut = test::decodeAudioData(whole.left(44 + 1000), "wav");
    ASSERT_TRUE(cut.audio.has_value()) << cut.error.toStdString();
    EXPECT_EQ(cut.audio->frames(), 500);

    // A header that promises samples but carries none: no error, no audio.
    // The caller decides what an empty sound means.
    const test::DecodeResult header = test::decodeAudioData(whole.left(44), "wav");
    ASSERT_TRUE(header.audio.has_value()) << header.error.toStdString();
    EXPECT_EQ(header.audio->frames(), 0);
    EXPECT_DOUBLE_EQ(header.audio->duration(), 0.0);

    // A data chunk claiming more than the file holds (with an odd byte
    // count), and a format chunk whose size runs past the end.
    QByteArray lying = whole.left(44 + 101);
    lying[40] = char(0xff);
    lying[41] = char(0xff);
    lying[42] = char(0xff);
    lying[43] = char(0x7f);
    const test::DecodeResult lied = test::decodeAudioData(lying);
    ASSERT_TRUE(lied.audio.has_value());
    EXPECT_EQ(lied.audio->frames(), 50);
    QByteArray runaway = whole.left(60);
    runaway[16] = char(0xff);  // fmt chunk size
    runaway[19] = char(0x7f);
    const test::DecodeResult ran = test::decodeAudioData(runaway);
    EXPECT_TRUE(ran.audio.has_value() || !ran.error.isEmpty());

    EXPECT_FALSE(test::decodeAudioData(QByteArray("not a sound at all, just text"), "wav").audio.has_value());
    EXPECT_FALSE(test::decodeAudioData(QByteArray(), "wav").audio.has_value());
}

TEST(AudioDecoder, FuzzedHeadersNeverCrash) {
    QFile f(fixture("tone.m4a"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray original = f.readAll();
    unsigned seed = 12345;
    for (int round = 0; round < 60; ++round) {
        QByteArray bytes = original;
        for (int k = 0; k < 8; ++k) {
            seed = seed * 1103515245u + 12345u;
            bytes[qsizetype((seed >> 8) % unsigned(std::min<qsizetype>(bytes.size(), 400)))] = char(seed >> 24);
        }
        const test::DecodeResult r = test::decodeAudioData(bytes);
        EXPECT_TRUE(r.audio.has_value() || !r.error.isEmpty());
    }
}

// What the output wants is what it gets: any rate, mono or surround,
// converted on the way.
TEST(AudioStream, ConvertsToTheOutputFormatAndMixesSurroundDown) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::SoundRecipe surround;
    surround.channels = 6;
    surround.seconds = 0.3;
    const QString surroundPath = dir.filePath(QStringLiteral("surround.wav"));
    ASSERT_TRUE(test::writeSound(surroundPath, surround));
    struct Case {
        QString path;
        AudioStream::Format out;
    };
    const Case cases[] = {
        {fixture("tone.wav"), {48000, 2}},
        {fixture("tone.ogg"), {44100, 2}},
        {fixture("tone.flac"), {22050, 1}},
        {surroundPath, {48000, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QString error;
        auto stream = AudioStream::openFile(c.path, &error);
        ASSERT_TRUE(stream) << error.toStdString();
        EXPECT_NEAR(stream->duration(), 0.3, 0.03);
        stream->setOutputFormat(c.out);
        std::vector<qint16> samples(size_t(c.out.sampleRate * c.out.channels));
        const qint64 frames = stream->read(samples.data(), c.out.sampleRate);
        EXPECT_NEAR(double(frames) / c.out.sampleRate, 0.3, 0.03);
        EXPECT_EQ(stream->read(samples.data(), 16), 0) << "one play, then the end";
        EXPECT_TRUE(stream->error().isEmpty());
        int loudest = 0;
        for (qint64 f = 0; f < frames; ++f) {
            loudest = std::max(loudest, std::abs(int(samples[size_t(f * c.out.channels)])));
            if (c.out.channels == 2) {
                ASSERT_EQ(samples[size_t(f * 2)], samples[size_t(f * 2 + 1)]);
            }
        }
        EXPECT_GT(loudest, 3000) << "converted to silence";
    }
}

TEST(SoundFeed, LoopsPlayExactlyThatOftenWithoutAGap) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    test::SoundRecipe ramp;
    ramp.seconds = 3001.0 / 8000;
    ramp.sample = [](int64_t frame, int) { return int16_t(frame); };
    const QString path = dir.filePath(QStringLiteral("ramp.wav"));
    ASSERT_TRUE(test::writeSound(path, ramp));
    for (const int loops : {0, 2}) {
        SCOPED_TRACE(loops);
        QString error;
        SoundFeed feed(AudioStream::openFile(path, &error));
        feed.setLoops(loops);
        feed.start({8000, 1});
        const std::vector<qint16> all = drain(feed);
        ASSERT_EQ(all.size(), size_t(3001 * (loops + 1)));
        // Every play starts at the first sample right after the last one.
        for (size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], qint16(i % 3001)) << i;
        EXPECT_TRUE(feed.fault().isEmpty());
    }
    // Endless, and the buffer never holds more than its capacity.
    QString error;
    SoundFeed endless(AudioStream::openFile(path, &error));
    endless.setLoops(-1);
    endless.start({8000, 1});
    bool ended = true;
    const std::vector<qint16> many = drain(endless, 3001 * 7 + 5, &ended);
    EXPECT_GE(many.size(), size_t(3001 * 7 + 5));
    EXPECT_FALSE(ended);
    EXPECT_LE(endless.bufferedFrames(), endless.capacityFrames());
}

TEST(SoundFeed, GainRampsPerSampleAndHoldsItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SoundFeed device(constantStream(dir, 10000, 8));
    device.setGain(0.0f);
    device.rampTo(1.0f, 4);
    device.start({8000, 1});
    const std::vector<qint16> expected{2500, 5000, 7500, 10000, 10000, 10000, 10000, 10000};
    EXPECT_EQ(drain(device), expected);
    EXPECT_FLOAT_EQ(device.gain(), 1.0f);

    SoundFeed half(constantStream(dir, 10000, 8));
    half.setGain(0.5f);
    half.start({8000, 1});
    const std::vector<qint16> halved(8, 5000);
    EXPECT_EQ(drain(half), halved);
}

TEST(StreamingSoundPlayer, RefusesWithoutAnOutputAndReportsTheEndOnce) {
    auto hub = std::make_shared<FakeSoundOutput::Hub>();
    StreamingSoundPlayerFactory factory(FakeSoundOutput::maker(hub));
    const std::unique_ptr<SoundPlayer> player =
        factory.fromFile([] { return std::optional<QString>(fixture("tone.wav")); });
    ASSERT_TRUE(player);
    player->setNumberOfLoops(1);
    EXPECT_EQ(player->numberOfLoops(), 1);

    hub->format.reset();  // no output device
    EXPECT_FALSE(player->play());
    EXPECT_FALSE(player->isPlaying());
    player->stop();  // harmless when nothing plays

    hub->format = AudioStream::Format{8000, 1};
    int ends = 0;
    QObject::connect(player.get(), &SoundPlayer::finished, [&](bool ok) {
        ++ends;
        EXPECT_TRUE(ok);
    });
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(hub->playing);
    const std::vector<qint16> heard = hub->playing->pull(8000);
    EXPECT_EQ(heard.size(), 4800u) << "two plays of 0.3 s";
    EXPECT_EQ(ends, 0) << "the end arrives queued";
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(player->isPlaying());
    EXPECT_FALSE(hub->playing);
}

// A file is found, opened and read on the player's own thread: play() takes
// it at once, and a file that gives nothing is reported once, with what the
// file system or the decoder said, and the output stops.
TEST(StreamingSoundPlayer, AFileThatGivesNothingIsReportedOnceAfterPlay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    QByteArray noise(16 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
    QFile tone(fixture("tone.wav"));
    ASSERT_TRUE(tone.open(QIODevice::ReadOnly));
    QByteArray header = tone.read(44);
    for (int i = 40; i < 44; ++i) header[i] = 0;  // a data chunk of no bytes
    for (const auto& [name, bytes] : {std::pair{"kaputt.mp3", noise}, std::pair{"kopf.wav", header}}) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("rohr.mp3")).constData(), 0600), 0);

    const struct {
        const char* what;
        std::optional<QString> located;
        SoundFileFault fault;
        QString reason;  // checked for unreadable files only
    } cases[] = {
        {"not found where it was looked for", std::nullopt, SoundFileFault::missing, {}},
        {"gone", path("weg.mp3"), SoundFileFault::missing, {}},
        {"in a folder that is gone", path("weg/wecker.mp3"), SoundFileFault::missing, {}},
        {"a folder", dir.path(), SoundFileFault::notAFile, {}},
        {"a pipe nobody writes to", path("rohr.mp3"), SoundFileFault::notAFile, {}},
        {"random bytes", path("kaputt.mp3"), SoundFileFault::unreadable,
         QStringLiteral("Unbekanntes oder beschädigtes Audioformat.")},
        {"no byte at all", fixture("empty.wav"), SoundFileFault::unreadable, QStringLiteral("Die Datei ist leer.")},
        {"a header and no sample", path("kopf.wav"), SoundFileFault::unreadable,
         QStringLiteral("Die Datei enthält keine Audiodaten.")},
    };
    auto hub = std::make_shared<FakeSoundOutput::Hub>();
    hub->format = AudioStream::Format{8000, 1};
    StreamingSoundPlayerFactory factory(FakeSoundOutput::maker(hub));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SoundPlayer> player = factory.fromFile([l = c.located] { return l; });
        std::vector<std::pair<SoundFileFault, QString>> reports;
        int ends = 0;
        QObject::connect(player.get(), &SoundPlayer::fileFailed,
                         [&](SoundFileFault fault, const QString& reason) { reports.emplace_back(fault, reason); });
        QObject::connect(player.get(), &SoundPlayer::finished, [&] { ++ends; });
        QObject::connect(player.get(), &SoundPlayer::decodeError, [&] { ++ends; });
        ASSERT_TRUE(player->play());
        EXPECT_TRUE(player->isPlaying());
        EXPECT_TRUE(reports.empty()) << "never from inside play()";
        ASSERT_TRUE(corvane::test::waitUntil([&] { return !reports.empty(); }, 5000));
        corvane::test::waitUntil([] { return false; }, 50);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].first, c.fault);
        if (c.fault == SoundFileFault::unreadable) {
            EXPECT_EQ(reports[0].second, c.reason);
        }
        EXPECT_EQ(ends, 0);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_FALSE(hub->playing) << "the output stopped";
    }
}

// More than five seconds are decoded ahead, so one slow read is never heard,
// and topped up as they play; once the buffer is full the decoder reads
// nothing more, so memory stays bound whatever the file's length.
TEST(SoundFeed, KeepsFiveSecondsAheadInBoundedMemory) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("lang.wav"));
    test::SoundRecipe recipe;
    recipe.sampleRate = 48000;
    recipe.channels = 2;
    recipe.seconds = 60;
    ASSERT_TRUE(test::writeSound(path, recipe));
    const test::HeldReads counting;
    QString error;
    SoundFeed feed(AudioStream::openFile(path, &error));
    feed.start({48000, 2});
    constexpr qint64 kAhead = 5 * 48000;
    ASSERT_TRUE(test::waitUntil([&] { return feed.bufferedFrames() >= kAhead; }, 5000))
        << feed.bufferedFrames() << " frames ahead";

    test::waitUntil([] { return false; }, 100);
    const int reads = counting.reads();
    const qint64 held = feed.bufferedFrames();
    test::waitUntil([] { return false; }, 300);
    EXPECT_EQ(counting.reads(), reads) << "reads while the buffer is full";
    EXPECT_EQ(feed.bufferedFrames(), held);
    EXPECT_LE(feed.capacityFrames() * 4, 2 * 1024 * 1024) << "bytes held at 48 kHz stereo";

    // Ten seconds played, more than the buffer holds: after each, five
    // seconds and more are there again.
    std::vector<char> second(48000 * 4);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(feed.tap().pull(second.data(), second.size()).bytes, second.size());
        ASSERT_TRUE(test::waitUntil([&] { return feed.bufferedFrames() >= kAhead; }, 5000))
            << feed.bufferedFrames() << " frames ahead";
    }
    EXPECT_GT(counting.reads(), reads);
}

// Starts and stops while the file's first read hangs do not pile up
// threads: the player's one thread takes up the last start once the read
// returns, the sound plays, and then the thread ends.
TEST(StreamingSoundPlayer, StartsDuringAHangingOpenShareOneThread) {
    auto hub = std::make_shared<FakeSoundOutput::Hub>();
    hub->format = AudioStream::Format{8000, 1};
    StreamingSoundPlayerFactory factory(FakeSoundOutput::maker(hub));
    const std::unique_ptr<SoundPlayer> player =
        factory.fromFile([] { return std::optional<QString>(fixture("tone.wav")); });
    test::HeldReads holding;
    const int before = threadsOfThisProcess();
    holding.holdNext(1500);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(player->play());
        player->stop();
    }
    ASSERT_TRUE(player->play());
    EXPECT_LE(threadsOfThisProcess() - before, 1) << "threads decoding for one player";

    ASSERT_TRUE(hub->playing);
    const std::vector<qint16> heard = hub->playing->pull(2400, std::chrono::seconds(10));
    EXPECT_EQ(heard.size(), 2400u) << "0.3 s of the file";
    EXPECT_GT(*std::max_element(heard.begin(), heard.end()), 3000);
    player->stop();
    EXPECT_TRUE(test::waitUntil([&] { return threadsOfThisProcess() == before; }, 5000)) << "the thread ends";
}

namespace {

std::atomic<int> g_reads{0};
std::atomic<bool> g_tearingDown{false};

// The first read hangs until the program's teardown is under way.
void holdUntilTeardown() {
    if (++g_reads > 1) return;
    for (int i = 0; i < 2000 && !g_tearingDown; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Destroyed with the program's statics, after the application object: it
// lets the hanging read return, and tells how many reads followed while
// the teardown went on.
struct Teardown {
    ~Teardown() {
        const int before = g_reads;
        g_tearingDown = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::printf("reads during teardown: %d\n", g_reads - before);
        std::fflush(stdout);
    }
};

}  // namespace

// A sound stopped while its file's first read hangs, and the program ends
// before the read returns: when it returns, during the teardown, its thread
// goes no further (it would decode on among statics being destroyed). The
// program's side runs in a child process.
TEST(DecodingThreads, NoneGoesOnWhileTheProgramIsTornDown) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANE_TEARDOWN_CHILD"), QStringLiteral("1"));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=DecodingThreads.TornDownDuringAHangingRead")});
    ASSERT_TRUE(program.waitForFinished(30000));
    const QByteArray out = program.readAllStandardOutput();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(out.contains("reads during teardown: 0\n")) << out.toStdString();
}

// The child's side of the test above.
TEST(DecodingThreads, TornDownDuringAHangingRead) {
    if (qEnvironmentVariableIsEmpty("CORVANE_TEARDOWN_CHILD"))
        GTEST_SKIP() << "run by NoneGoesOnWhileTheProgramIsTornDown";
    static Teardown teardown;
    AudioStream::setFileReadHook(&holdUntilTeardown);
    auto hub = std::make_shared<FakeSoundOutput::Hub>();
    StreamingSoundPlayerFactory factory(FakeSoundOutput::maker(hub));
    std::unique_ptr<SoundPlayer> player = factory.fromFile([] { return std::optional<QString>(fixture("tone.wav")); });
    ASSERT_TRUE(player->play());
    ASSERT_TRUE(test::waitUntil([] { return g_reads > 0; }, 5000));
    player->stop();
    player.reset();
}
