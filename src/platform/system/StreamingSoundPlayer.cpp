#include "platform/system/StreamingSoundPlayer.h"

#include "platform/AtomicFile.h"
#include "platform/Text.h"
#include "platform/system/DecodingThreads.h"
#include "platform/system/SoundFeed.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>

namespace corvane {

// --- the sound server's output ----------------------------------------------

QString unheardReason(OutputState state) {
    switch (state) {
    case OutputState::noServer:
        return tr("kein Soundserver erreichbar");
    case OutputState::noDevice:
        return tr("kein Ausgabegerät vorhanden");
    case OutputState::notAnswering:
        return tr("der Soundserver antwortet nicht");
    case OutputState::audible:
    case OutputState::muted:
        break;
    }
    return {};
}

namespace {
QString endReason(PlaybackEnd end) {
    switch (end) {
    case PlaybackEnd::playedOut:
        return {};
    case PlaybackEnd::serverGone:
        return unheardReason(OutputState::noServer);
    case PlaybackEnd::noDevice:
        return unheardReason(OutputState::noDevice);
    case PlaybackEnd::timedOut:
        return unheardReason(OutputState::notAnswering);
    case PlaybackEnd::killed:
        return tr("der Soundserver hat die Wiedergabe beendet");
    case PlaybackEnd::refused:
        return tr("der Soundserver nimmt die Wiedergabe nicht an");
    }
    return {};
}
}  // namespace

// One start as the server's thread sees it. stop() cuts the feed's tap and
// the owner off here, under the lock: once it returns, the old stream takes
// nothing more from the feed (a later start of it belongs to another stream)
// and reports nothing; the stream itself closes later, on the server's
// thread.
struct PulseSoundOutput::Link final : PlaybackSource {
    std::mutex mutex;
    SoundFeed::Tap feed;
    PulseSoundOutput* owner = nullptr;
    quint64 run = 0;

    std::size_t pull(char* data, std::size_t bytes, bool* ended) override {
        std::lock_guard lock(mutex);
        const SoundFeed::Pulled got = feed.pull(data, bytes);
        *ended = got.ended;
        return got.bytes;
    }

    void report(PlaybackEnd end) {
        std::lock_guard lock(mutex);
        if (!owner) return;
        QMetaObject::invokeMethod(
            owner, [o = owner, r = run, end] { o->ended(r, end); }, Qt::QueuedConnection);
    }

    void hear(StreamHearing hearing) {
        std::lock_guard lock(mutex);
        if (!owner) return;
        QMetaObject::invokeMethod(
            owner, [o = owner, r = run, hearing] { o->heardAs(r, hearing); }, Qt::QueuedConnection);
    }
};

PulseSoundOutput::PulseSoundOutput(PulseAudio& pulse, QObject* parent) : SoundOutput(parent), pulse_(pulse) {}

PulseSoundOutput::~PulseSoundOutput() { stop(); }

std::optional<AudioStream::Format> PulseSoundOutput::format() {
    // Asked of the cache: a server that is not there now may be there for
    // the next sound, and asking never waits.
    failure_ = unheardReason(pulse_.outputState());
    if (!failure_.isEmpty()) return std::nullopt;
    const PulseAudio::Format format = pulse_.playbackFormat();
    format_ = AudioStream::Format{format.sampleRate, format.channels};
    return format_;
}

bool PulseSoundOutput::start(SoundFeed* feed) {
    stop();
    if (!format_) return false;
    link_ = std::make_shared<Link>();
    link_->feed = feed->tap();
    link_->owner = this;
    link_->run = ++run_;
    hearing_ = Hearing::pending;
    PlaybackRequest request;
    request.sampleRate = format_->sampleRate;
    request.channels = format_->channels;
    request.name = title_;
    request.source = link_;
    request.ended = [link = link_](PlaybackEnd end) { link->report(end); };
    request.hearing = [link = link_](StreamHearing hearing) { link->hear(hearing); };
    playback_ = pulse_.startPlayback(std::move(request));
    return true;
}

void PulseSoundOutput::stop() {
    if (!link_) return;
    {
        std::lock_guard lock(link_->mutex);
        link_->feed = {};
        link_->owner = nullptr;
    }
    link_.reset();
    ++run_;  // whatever the old stream still reports is stale
    pulse_.stopPlayback(playback_);
}

void PulseSoundOutput::ended(quint64 run, PlaybackEnd end) {
    if (run != run_ || !link_) return;
    if (end == PlaybackEnd::playedOut) {
        Q_EMIT playedOut();
        return;
    }
    failure_ = endReason(end);
    stop();
    Q_EMIT refused();
}

void PulseSoundOutput::heardAs(quint64 run, StreamHearing hearing) {
    if (run != run_ || !link_) return;
    switch (hearing) {
    case StreamHearing::unknown:
        hearing_ = Hearing::pending;
        break;
    case StreamHearing::heard:
        hearing_ = Hearing::heard;
        break;
    case StreamHearing::notAnswering:
        hearing_ = Hearing::unheard;
        failure_ = unheardReason(OutputState::notAnswering);
        break;
    case StreamHearing::noDevice:
        hearing_ = Hearing::unheard;
        failure_ = unheardReason(OutputState::noDevice);
        break;
    }
    Q_EMIT hearingChanged();
}

// --- the player -------------------------------------------------------------

StreamingSoundPlayer::StreamingSoundPlayer(std::unique_ptr<SoundFeed> feed, std::unique_ptr<SoundOutput> output,
                                           QObject* parent)
    : SoundPlayer(parent), feed_(feed.release()), output_(std::move(output)) {
    feed_->setParent(this);
    connect(feed_, &SoundFeed::openFailed, this, &StreamingSoundPlayer::openFailed);
    connect(output_.get(), &SoundOutput::playedOut, this, &StreamingSoundPlayer::playedOut);
    connect(output_.get(), &SoundOutput::refused, this, &StreamingSoundPlayer::refusedLate);
    connect(output_.get(), &SoundOutput::hearingChanged, this, [this] {
        if (playing_) Q_EMIT hearingChanged();
    });
}

StreamingSoundPlayer::~StreamingSoundPlayer() {
    output_->disconnect(this);
    stop();
}

void StreamingSoundPlayer::setNumberOfLoops(int loops) { feed_->setLoops(loops); }
int StreamingSoundPlayer::numberOfLoops() const { return feed_->loops(); }
void StreamingSoundPlayer::setVolume(float volume) { feed_->setGain(volume); }
float StreamingSoundPlayer::volume() const { return feed_->gain(); }

void StreamingSoundPlayer::fadeTo(float target, double seconds) {
    const double frames = std::isfinite(seconds) && seconds > 0 ? seconds * feed_->format().sampleRate : 0.0;
    feed_->rampTo(target, qint64(std::min(frames, 1e15)));
}

bool StreamingSoundPlayer::isPlaying() const { return playing_; }

void StreamingSoundPlayer::setTitle(const QString& title) { output_->setTitle(title); }

Hearing StreamingSoundPlayer::hearing() const { return playing_ ? output_->hearing() : Hearing::pending; }

QString StreamingSoundPlayer::playFailure() const {
    return hearing() == Hearing::unheard ? output_->failure() : failure_;
}

bool StreamingSoundPlayer::play() {
    if (playing_) return true;
    failure_.clear();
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

// The feed's end: the sound played out, or decoding broke off part-way.
void StreamingSoundPlayer::playedOut() {
    if (!playing_) return;
    const QString fault = feed_->fault();
    stop();
    // Listeners hear of the end only after this call returns, like every
    // other notification of a player.
    QMetaObject::invokeMethod(
        this,
        [this, fault] {
            if (!fault.isEmpty()) Q_EMIT decodeError(fault);
            else Q_EMIT finished(true);
        },
        Qt::QueuedConnection);
}

void StreamingSoundPlayer::refusedLate() {
    if (!playing_) return;
    failure_ = output_->failure();
    stop();
    QMetaObject::invokeMethod(this, [this] { Q_EMIT refused(); }, Qt::QueuedConnection);
}

// Arrives from the feed's thread through the event loop, never inside
// play() or stop().
void StreamingSoundPlayer::openFailed(SoundFileFault fault, const QString& reason) {
    if (!playing_) return;
    stop();
    Q_EMIT fileFailed(fault, reason);
}

// --- the factory ------------------------------------------------------------

namespace {

// What the file system said of a file that did not open: nothing there by
// that name, or something there that is no file.
SoundFileFault faultOf(int fileError) {
    switch (fileError) {
    case kNotARegularFile:
        return SoundFileFault::notAFile;
    case ENOENT:
    case ENOTDIR:
    case ELOOP:
    case ENAMETOOLONG:
        return SoundFileFault::missing;
    default:
        return SoundFileFault::unreadable;
    }
}

// On the feed's thread: finds the file, opens it, reads its header and first
// frame, and makes sure it holds sound at all.
SoundFeed::Opened openSoundFile(const SoundPlayerFactory::Locate& locate) {
    SoundFeed::Opened opened;
    std::optional<QString> path;
    {
        const decodingThreads::Rest rest;  // finding the file may wait on the file system
        path = locate();
    }
    if (!path) {
        opened.fault = SoundFileFault::missing;
        return opened;
    }
    int fileError = 0;
    opened.stream = AudioStream::openFile(*path, &opened.reason, &fileError);
    if (!opened.stream) {
        opened.fault = faultOf(fileError);
        return opened;
    }
    if (opened.stream->duration() <= 0.0) {
        opened.stream.reset();
        opened.fault = SoundFileFault::unreadable;
        opened.reason = tr("Die Datei enthält keine Audiodaten.");
    }
    return opened;
}

}  // namespace

StreamingSoundPlayerFactory::StreamingSoundPlayerFactory(OutputMaker makeOutput)
    : makeOutput_(std::move(makeOutput)) {
    if (!makeOutput_) makeOutput_ = [] { return std::make_unique<PulseSoundOutput>(); };
}

std::unique_ptr<SoundPlayer> StreamingSoundPlayerFactory::fromFile(Locate locate) {
    auto feed = std::make_unique<SoundFeed>([locate = std::move(locate)] { return openSoundFile(locate); });
    return std::make_unique<StreamingSoundPlayer>(std::move(feed), makeOutput_());
}

SoundPlayerResult StreamingSoundPlayerFactory::fromData(const QByteArray& bytes, const char* typeHint) {
    SoundPlayerResult result;
    std::unique_ptr<AudioStream> stream = AudioStream::openData(bytes, typeHint, &result.error);
    if (stream)
        result.player =
            std::make_unique<StreamingSoundPlayer>(std::make_unique<SoundFeed>(std::move(stream)), makeOutput_());
    return result;
}

}  // namespace corvane
