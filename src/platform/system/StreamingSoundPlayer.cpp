#include "platform/system/StreamingSoundPlayer.h"

#include "platform/Text.h"
#include "platform/system/SoundFeed.h"

#include <QAudioSink>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <mutex>

namespace corvane {

// --- the default output -----------------------------------------------------

namespace {
// Qt only tells how the output failed; these are the causes behind each.
QString sinkFailure(QAudio::Error error) {
    switch (error) {
    case QAudio::OpenError:
        return tr("das Ausgabegerät ist belegt oder lässt sich nicht öffnen");
    case QAudio::IOError:
    case QAudio::FatalError:
        return tr("das Ausgabegerät ist nicht mehr verfügbar");
    default:
        return {};
    }
}
}  // namespace

// The feed as the sink on the audio thread sees it. stop() cuts the feed off
// here, under the lock, so that once it returns the feed may go: the sink
// itself is only closed later, on its own thread.
struct DeviceSoundOutput::FeedLink {
    std::mutex mutex;
    SoundFeed* feed = nullptr;
};

namespace {

enum Report { kPlayedOut, kRefused, kFailed };

std::atomic<int> g_openSinks{0};
QThread* g_audioThread = nullptr;
QObject* g_audioAnchor = nullptr;  // on the audio thread

// Every sink still closing is closed before the program ends: the quit is
// queued behind them.
void endAudioThread() {
    if (!g_audioThread) return;
    QMetaObject::invokeMethod(g_audioAnchor, [] { QThread::currentThread()->quit(); }, Qt::QueuedConnection);
    g_audioThread->wait();
    delete g_audioAnchor;
    delete g_audioThread;
    g_audioAnchor = nullptr;
    g_audioThread = nullptr;
}

// One thread shared by every output: starts and stops keep their order, and
// a sink waiting on the server delays only other sinks, never a window.
QThread* audioThread() {
    if (!g_audioThread) {
        g_audioThread = new QThread;
        g_audioThread->setObjectName(QStringLiteral("corvane-audio"));
        g_audioAnchor = new QObject;
        g_audioAnchor->moveToThread(g_audioThread);
        g_audioThread->start();
        qAddPostRoutine(endAudioThread);
    }
    return g_audioThread;
}

// What the sink reads: the feed while linked, nothing after.
class FeedTap final : public QIODevice {
public:
    FeedTap(std::shared_ptr<DeviceSoundOutput::FeedLink> link, QObject* parent)
        : QIODevice(parent), link_(std::move(link)) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override {
        std::lock_guard lock(link_->mutex);
        return link_->feed ? link_->feed->bytesAvailable() : 0;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        std::lock_guard lock(link_->mutex);
        return link_->feed ? link_->feed->read(data, maxSize) : 0;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::shared_ptr<DeviceSoundOutput::FeedLink> link_;
};

}  // namespace

// One start of the output, on the audio thread from its creation to its
// deletion.
class DeviceSoundOutput::Sink final : public QObject {
    Q_OBJECT
public:
    Sink(const QAudioDevice& device, const QAudioFormat& format, std::shared_ptr<FeedLink> link, quint64 run)
        : device_(device), format_(format), link_(std::move(link)), run_(run) {
        ++g_openSinks;
    }
    ~Sink() override {
        if (sink_) {
            sink_->disconnect(this);
            sink_->stop();
        }
        delete sink_;
        delete tap_;
        --g_openSinks;
    }

    void open() {
        // A sink whose very first pull comes back empty reports an underrun
        // and may wait long before it asks again; the decoder needs only a
        // moment for its first samples, so the sink starts once they are there.
        for (int waited = 0;; ++waited) {
            {
                std::lock_guard lock(link_->mutex);
                if (!link_->feed) return;  // stopped before it opened
                if (link_->feed->bufferedFrames() > 0 || link_->feed->exhausted() || waited >= 200) break;
            }
            QThread::msleep(1);
        }
        tap_ = new FeedTap(link_, nullptr);
        sink_ = new QAudioSink(device_, format_);
        connect(sink_, &QAudioSink::stateChanged, this, &Sink::onStateChanged);
        sink_->start(tap_);
        if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
            const QString reason = sinkFailure(sink_->error());
            sink_->disconnect(this);
            Q_EMIT report(run_, kRefused, reason);
        }
    }

Q_SIGNALS:
    void report(quint64 run, int what, const QString& reason);

private:
    void onStateChanged(QAudio::State state) {
        if (state == QAudio::IdleState) {
            qint64 handedOut = 0;
            {
                std::lock_guard lock(link_->mutex);
                if (!link_->feed || !link_->feed->exhausted()) return;  // a late decoder; it resumes
                handedOut = link_->feed->framesHandedOut();
            }
            // The sink turns idle as soon as our feed runs dry, while samples
            // it took from us still wait in its own buffer and the server's.
            // Stopping now would cut them off, so wait for what was handed
            // out but not yet written, what the sink still buffers, and a
            // margin for the server's latency.
            const qint64 handedOutUs = handedOut * 1000000 / std::max(1, format_.sampleRate());
            const qint64 unwrittenUs = std::max<qint64>(0, handedOutUs - sink_->processedUSecs());
            const qint64 queued = std::max<qint64>(0, sink_->bufferSize() - sink_->bytesFree());
            const qint64 queuedUs = format_.durationForBytes(int(std::min<qint64>(queued, INT_MAX)));
            const int tailMs = int(std::min<qint64>((unwrittenUs + queuedUs) / 1000 + 100, 5000));
            if (!tailTimer_) {
                tailTimer_ = new QTimer(this);
                tailTimer_->setSingleShot(true);
                connect(tailTimer_, &QTimer::timeout, this, [this] { Q_EMIT report(run_, kPlayedOut, {}); });
            }
            tailTimer_->start(tailMs);
        } else if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
            Q_EMIT report(run_, kFailed, sinkFailure(sink_->error()));
        }
    }

    QAudioDevice device_;
    QAudioFormat format_;
    std::shared_ptr<FeedLink> link_;
    quint64 run_;
    FeedTap* tap_ = nullptr;
    QAudioSink* sink_ = nullptr;
    QTimer* tailTimer_ = nullptr;  // child, created on the first end
};

DeviceSoundOutput::~DeviceSoundOutput() { stop(); }

int DeviceSoundOutput::openSinks() { return g_openSinks.load(); }

std::optional<AudioStream::Format> DeviceSoundOutput::format() {
    failure_.clear();
    device_ = QMediaDevices::defaultAudioOutput();
    if (device_.isNull()) {
        failure_ = tr("kein Ausgabegerät vorhanden");
        return std::nullopt;
    }
    const int preferredRate = device_.preferredFormat().sampleRate();
    format_.setSampleRate(preferredRate > 0 ? preferredRate : 48000);
    format_.setChannelCount(device_.maximumChannelCount() >= 2 ? 2 : 1);
    format_.setSampleFormat(QAudioFormat::Int16);
    if (!device_.isFormatSupported(format_)) {
        failure_ = tr("das Ausgabegerät nimmt das Tonformat nicht an");
        return std::nullopt;
    }
    return AudioStream::Format{format_.sampleRate(), format_.channelCount()};
}

bool DeviceSoundOutput::start(SoundFeed* feed) {
    stop();
    if (device_.isNull()) return false;
    link_ = std::make_shared<FeedLink>();
    link_->feed = feed;
    sink_ = new Sink(device_, format_, link_, ++run_);
    sink_->moveToThread(audioThread());
    connect(sink_, &Sink::report, this, &DeviceSoundOutput::report, Qt::QueuedConnection);
    QMetaObject::invokeMethod(sink_, &Sink::open, Qt::QueuedConnection);
    return true;
}

void DeviceSoundOutput::stop() {
    if (!sink_) return;
    {
        std::lock_guard lock(link_->mutex);
        link_->feed = nullptr;
    }
    link_.reset();
    ++run_;  // whatever the old sink still reports is stale
    // An output that outlives the application finds its audio thread gone;
    // nothing would ever close the sink there.
    if (g_audioThread) sink_->deleteLater();
    else delete sink_;
    sink_ = nullptr;
}

void DeviceSoundOutput::report(quint64 run, int what, const QString& reason) {
    if (run != run_ || !sink_) return;
    if (what == kPlayedOut) {
        Q_EMIT playedOut();
        return;
    }
    failure_ = reason;
    stop();
    if (what == kRefused) Q_EMIT refused();
    else Q_EMIT failed();
}

// --- the player -------------------------------------------------------------

StreamingSoundPlayer::StreamingSoundPlayer(std::unique_ptr<AudioStream> stream, std::unique_ptr<SoundOutput> output,
                                           QObject* parent)
    : SoundPlayer(parent), duration_(stream->duration()), feed_(new SoundFeed(std::move(stream), this)),
      output_(std::move(output)) {
    connect(output_.get(), &SoundOutput::playedOut, this, &StreamingSoundPlayer::playedOut);
    connect(output_.get(), &SoundOutput::failed, this, [this] {
        failure_ = output_->failure();
        finish(std::nullopt, false);
    });
    connect(output_.get(), &SoundOutput::refused, this, &StreamingSoundPlayer::refusedLate);
}

StreamingSoundPlayer::~StreamingSoundPlayer() {
    output_->disconnect(this);
    stop();
}

double StreamingSoundPlayer::duration() const { return duration_; }
void StreamingSoundPlayer::setNumberOfLoops(int loops) { feed_->setLoops(loops); }
int StreamingSoundPlayer::numberOfLoops() const { return feed_->loops(); }
void StreamingSoundPlayer::setVolume(float volume) { feed_->setGain(volume); }
float StreamingSoundPlayer::volume() const { return feed_->gain(); }

void StreamingSoundPlayer::fadeTo(float target, double seconds) {
    const double frames = std::isfinite(seconds) && seconds > 0 ? seconds * feed_->format().sampleRate : 0.0;
    feed_->rampTo(target, qint64(std::min(frames, 1e15)));
}

bool StreamingSoundPlayer::isPlaying() const { return playing_; }

bool StreamingSoundPlayer::play() {
    if (playing_) return true;
    failure_.clear();
    if (duration_ <= 0.0) return false;
    // No output device is a refusal, never a player that plays into nothing.
    const std::optional<AudioStream::Format> format = output_->format();
    if (!format) {
        failure_ = output_->failure();
        return false;
    }
    feed_->start(*format);
    if (!output_->start(feed_)) {
        failure_ = output_->failure();
        feed_->halt();
        return false;
    }
    playing_ = true;
    return true;
}

void StreamingSoundPlayer::stop() {
    playing_ = false;
    output_->stop();
    feed_->halt();
}

void StreamingSoundPlayer::playedOut() {
    if (!playing_) return;
    const QString fault = feed_->fault();
    finish(fault.isEmpty() ? std::nullopt : std::optional<QString>(fault), true);
}

void StreamingSoundPlayer::refusedLate() {
    if (!playing_) return;
    failure_ = output_->failure();
    stop();
    QMetaObject::invokeMethod(this, [this] { Q_EMIT refused(); }, Qt::QueuedConnection);
}

void StreamingSoundPlayer::finish(const std::optional<QString>& fault, bool successfully) {
    if (!playing_) return;
    stop();
    // Listeners hear of the end only after this call returns, like every
    // other notification of a player.
    QMetaObject::invokeMethod(
        this,
        [this, fault, successfully] {
            if (fault) Q_EMIT decodeError(*fault);
            else Q_EMIT finished(successfully);
        },
        Qt::QueuedConnection);
}

// --- the factory ------------------------------------------------------------

StreamingSoundPlayerFactory::StreamingSoundPlayerFactory(OutputMaker makeOutput)
    : makeOutput_(std::move(makeOutput)) {
    if (!makeOutput_) makeOutput_ = [] { return std::make_unique<DeviceSoundOutput>(); };
}

SoundPlayerResult StreamingSoundPlayerFactory::wrap(std::unique_ptr<AudioStream> stream, const QString& error) {
    SoundPlayerResult result;
    if (!stream) {
        result.error = error;
        return result;
    }
    result.player = std::make_unique<StreamingSoundPlayer>(std::move(stream), makeOutput_());
    return result;
}

SoundPlayerResult StreamingSoundPlayerFactory::fromFile(const QString& path) {
    QString error;
    std::unique_ptr<AudioStream> stream = AudioStream::openFile(path, &error);
    return wrap(std::move(stream), error);
}

SoundPlayerResult StreamingSoundPlayerFactory::fromData(const QByteArray& bytes, const char* typeHint) {
    QString error;
    std::unique_ptr<AudioStream> stream = AudioStream::openData(bytes, typeHint, &error);
    return wrap(std::move(stream), error);
}

}  // namespace corvane

#include "StreamingSoundPlayer.moc"
