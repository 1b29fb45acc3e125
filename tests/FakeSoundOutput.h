#pragma once

#include "platform/system/SoundFeed.h"
#include "platform/system/StreamingSoundPlayer.h"

#include <QPointer>
#include <QThread>

#include <chrono>
#include <memory>
#include <vector>

namespace corvane {

// An output that makes no sound: the test pulls samples as a sound server
// would, so real players, real decoding and the real feed run under it.
class FakeSoundOutput final : public SoundOutput {
    Q_OBJECT
public:
    // Shared by every output one factory makes: the format they offer and
    // which of them plays now.
    struct Hub {
        std::optional<AudioStream::Format> format = AudioStream::Format{48000, 2};
        QPointer<FakeSoundOutput> playing;
        int started = 0;
        // Set: each start is turned down a moment later with this reason.
        std::optional<QString> lateRefusal;
    };

    explicit FakeSoundOutput(std::shared_ptr<Hub> hub) : hub_(std::move(hub)) {}
    ~FakeSoundOutput() override { stop(); }

    static StreamingSoundPlayerFactory::OutputMaker maker(const std::shared_ptr<Hub>& hub) {
        return [hub] { return std::make_unique<FakeSoundOutput>(hub); };
    }

    std::optional<AudioStream::Format> format() override { return hub_->format; }
    bool start(SoundFeed* feed) override {
        feed_ = feed;
        hub_->playing = this;
        ++hub_->started;
        if (hub_->lateRefusal) {
            QMetaObject::invokeMethod(
                this,
                [this, reason = *hub_->lateRefusal] {
                    if (!feed_) return;
                    stop();
                    failure_ = reason;
                    Q_EMIT refused();
                },
                Qt::QueuedConnection);
        }
        return true;
    }
    QString failure() const override { return failure_; }
    void stop() override {
        feed_ = nullptr;
        if (hub_->playing == this) hub_->playing = nullptr;
    }
    SoundFeed* feed() const { return feed_; }

    // Takes up to `frames` frames, waiting for the decoder as a server's
    // buffer would. At the end of the feed it reports the play-out (the
    // player then stops this output) and returns what it got.
    std::vector<qint16> pull(qint64 frames, std::chrono::seconds patience = std::chrono::seconds(60)) {
        const int channels = feed_ ? feed_->format().channels : 1;
        std::vector<qint16> out(size_t(frames * channels));
        qint64 got = 0;
        const auto deadline = std::chrono::steady_clock::now() + patience;
        const SoundFeed::Tap tap = feed_ ? feed_->tap() : SoundFeed::Tap();
        while (feed_ && got < frames && std::chrono::steady_clock::now() < deadline) {
            const SoundFeed::Pulled n = tap.pull(reinterpret_cast<char*>(out.data() + got * channels),
                                                    std::size_t((frames - got) * 2 * channels));
            got += qint64(n.bytes) / (2 * channels);
            if (n.ended) {
                out.resize(size_t(got * channels));
                Q_EMIT playedOut();
                return out;
            }
            if (n.bytes == 0) QThread::usleep(200);
        }
        out.resize(size_t(got * channels));
        return out;
    }

private:
    std::shared_ptr<Hub> hub_;
    SoundFeed* feed_ = nullptr;
    QString failure_;
};

}  // namespace corvane
