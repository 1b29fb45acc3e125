#include "platform/system/StreamingSoundPlayer.h"

#include "platform/Text.h"
#include "platform/system/SoundFeed.h"

#include <QAudioSink>
#include <QMediaDevices>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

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

DeviceSoundOutput::~DeviceSoundOutput() { stop(); }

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
    feed_ = feed;
    sink_ = new QAudioSink(device_, format_, this);
    connect(sink_, &QAudioSink::stateChanged, this, &DeviceSoundOutput::onStateChanged);
    sink_->start(feed);
    if (sink_->error() != QAudio::NoError || sink_->state() == QAudio::StoppedState) {
        failure_ = sinkFailure(sink_->error());
        stop();
        return false;
    }
    return true;
}

void DeviceSoundOutput::stop() {
    if (tailTimer_) tailTimer_->stop();
    feed_ = nullptr;
    if (!sink_) return;
    sink_->disconnect(this);
    sink_->stop();
    sink_->deleteLater();
    sink_ = nullptr;
}

void DeviceSoundOutput::onStateChanged() {
    if (!sink_ || !feed_) return;
    const QAudio::State state = sink_->state();
    if (state == QAudio::IdleState && feed_->exhausted()) {
        // The sink turns idle as soon as our feed runs dry, while samples it
        // took from us still wait in its own buffer and the server's.
        // Stopping now would cut them off, so wait for what was handed out
        // but not yet written, what the sink still buffers, and a margin
        // for the server's latency.
        const qint64 handedOutUs = feed_->framesHandedOut() * 1000000 / std::max(1, format_.sampleRate());
        const qint64 unwrittenUs = std::max<qint64>(0, handedOutUs - sink_->processedUSecs());
        const qint64 queued = std::max<qint64>(0, sink_->bufferSize() - sink_->bytesFree());
        const qint64 queuedUs = format_.durationForBytes(int(std::min<qint64>(queued, INT_MAX)));
        const int tailMs = int(std::min<qint64>((unwrittenUs + queuedUs) / 1000 + 100, 5000));
        if (!tailTimer_) {
            tailTimer_ = new QTimer(this);
            tailTimer_->setSingleShot(true);
            connect(tailTimer_, &QTimer::timeout, this, [this] {
                if (sink_) Q_EMIT playedOut();
            });
        }
        tailTimer_->start(tailMs);
    } else if (state == QAudio::StoppedState && sink_->error() != QAudio::NoError) {
        failure_ = sinkFailure(sink_->error());
        Q_EMIT failed();
    }
    // Idle before the feed is exhausted is only a late decoder; it resumes.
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
