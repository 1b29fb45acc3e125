#pragma once

// Test doubles for what plays sounds; header-only.

#include "platform/system/SoundPlayer.h"

#include <QHash>
#include <QPointer>

#include <vector>

namespace corvane {

// A player that makes no sound and records what it was told, for tests of
// everything that plays sounds. The test decides when it ends.
class FakeSoundPlayer final : public SoundPlayer {
    Q_OBJECT
public:
    explicit FakeSoundPlayer(bool acceptsPlay = true, QString refusal = {}, QObject* parent = nullptr)
        : SoundPlayer(parent), acceptsPlay_(acceptsPlay), refusal_(std::move(refusal)) {}

    void setNumberOfLoops(int loops) override { loops_ = loops; }
    int numberOfLoops() const override { return loops_; }
    void setVolume(float volume) override {
        volume_ = volume;
        fadeTarget_ = volume;
        fadeSeconds_ = 0.0;
    }
    float volume() const override { return volume_; }
    void fadeTo(float target, double seconds) override {
        fadeTarget_ = target;
        fadeSeconds_ = seconds;
    }
    bool play() override {
        ++playCalls_;
        playing_ = acceptsPlay_;
        if (acceptsPlay_ && fileFault_)
            QMetaObject::invokeMethod(
                this, [this] { if (playing_) failFile(*fileFault_, fileReason_); }, Qt::QueuedConnection);
        else if (acceptsPlay_ && refusesLater_)
            QMetaObject::invokeMethod(
                this, [this] { if (playing_) refuseLater(refusal_); }, Qt::QueuedConnection);
        return acceptsPlay_;
    }
    // Accepts play() but turns it down a moment later, as an output that
    // opens the device in the background.
    void setRefusesLater(bool refuses) { refusesLater_ = refuses; }
    // Accepts play() but finds a moment later that its file gives nothing,
    // as a player that reads the file on its own thread.
    void setFileFails(std::optional<SoundFileFault> fault, QString reason = {}) {
        fileFault_ = fault;
        fileReason_ = std::move(reason);
    }
    void stop() override {
        ++stopCalls_;
        playing_ = false;
    }
    bool isPlaying() const override { return playing_; }
    QString playFailure() const override {
        if (playing_ && hearing_ == Hearing::unheard) return unheardReason_;
        return acceptsPlay_ ? lateRefusal_ : refusal_;
    }
    // Heard while it plays, unless the test says otherwise.
    Hearing hearing() const override { return playing_ ? hearing_ : Hearing::pending; }
    void setTitle(const QString& title) override { title_ = title; }

    // What the output would tell of the sound it plays.
    void hear(Hearing hearing, const QString& reason = {}) {
        hearing_ = hearing;
        unheardReason_ = reason;
        Q_EMIT hearingChanged();
    }

    // What the output would report; delivered to listeners as a player does.
    void endPlaying(bool successfully) {
        playing_ = false;
        Q_EMIT finished(successfully);
    }
    // The output turns a play() it accepted down after all.
    void refuseLater(const QString& reason) {
        playing_ = false;
        lateRefusal_ = reason;
        Q_EMIT refused();
    }
    void failDecoding(const QString& description) {
        playing_ = false;
        Q_EMIT decodeError(description);
    }
    void failFile(SoundFileFault fault, const QString& reason) {
        playing_ = false;
        Q_EMIT fileFailed(fault, reason);
    }

    const QString& title() const { return title_; }
    float fadeTarget() const { return fadeTarget_; }
    double fadeSeconds() const { return fadeSeconds_; }
    int playCalls() const { return playCalls_; }
    int stopCalls() const { return stopCalls_; }

private:
    bool acceptsPlay_;
    bool refusesLater_ = false;
    std::optional<SoundFileFault> fileFault_;
    QString fileReason_;
    QString refusal_;
    QString lateRefusal_;
    int loops_ = 0;
    float volume_ = 1.0f;
    float fadeTarget_ = 1.0f;
    double fadeSeconds_ = 0.0;
    int playCalls_ = 0;
    int stopCalls_ = 0;
    bool playing_ = false;
    Hearing hearing_ = Hearing::heard;
    QString unheardReason_;
    QString title_;
};

// Hands out FakeSoundPlayers. Files answer as registered (unknown paths
// play); a file its locator does not find turns out missing once played, as
// does one registered so. In-memory data is the built-in tone.
class FakeSoundPlayerFactory final : public SoundPlayerFactory {
public:
    struct Answer {
        bool acceptsPlay = true;
        bool refusesLater = false;  // accepts play(), then refuses
        // Set: accepts play(), then its file turns out to give nothing.
        std::optional<SoundFileFault> fileFault;
        QString fileReason;
        QString error;  // non-empty: the tone's player cannot be made, with this description

        static Answer refused() {
            Answer a;
            a.acceptsPlay = false;
            return a;
        }
        static Answer refusedLater() {
            Answer a;
            a.refusesLater = true;
            return a;
        }
        static Answer givesNothing(SoundFileFault fault, QString reason = {}) {
            Answer a;
            a.fileFault = fault;
            a.fileReason = std::move(reason);
            return a;
        }
        static Answer unmade(QString error) {
            Answer a;
            a.error = std::move(error);
            return a;
        }
    };

    void answerFile(const QString& path, Answer answer) { files_.insert(path, std::move(answer)); }
    Answer tone;
    // Why a player that refuses to play says it does, as an output would.
    QString refusal;

    // The locator is asked at once; the real player asks it on its thread.
    std::unique_ptr<SoundPlayer> fromFile(Locate locate) override {
        const std::optional<QString> path = locate();
        Answer answer = files_.value(path.value_or(QString()), Answer{});
        if (path) filesAsked.push_back(*path);
        else answer.fileFault = SoundFileFault::missing;
        return std::move(make(answer, false).player);
    }
    SoundPlayerResult fromData(const QByteArray& bytes, const char* typeHint) override {
        lastDataSize = bytes.size();
        lastTypeHint = typeHint ? QString::fromLatin1(typeHint) : QString();
        return make(tone, true);
    }

    // Every player made so far, null once deleted.
    std::vector<QPointer<FakeSoundPlayer>> players;
    std::vector<bool> playerIsTone;
    std::vector<QString> filesAsked;
    qsizetype lastDataSize = 0;
    QString lastTypeHint;

    FakeSoundPlayer* last() const { return players.empty() ? nullptr : players.back().data(); }

private:
    SoundPlayerResult make(const Answer& answer, bool isTone) {
        SoundPlayerResult result;
        if (!answer.error.isEmpty()) {
            result.error = answer.error;
            return result;
        }
        auto player = std::make_unique<FakeSoundPlayer>(answer.acceptsPlay, refusal);
        player->setRefusesLater(answer.refusesLater);
        player->setFileFails(answer.fileFault, answer.fileReason);
        players.emplace_back(player.get());
        playerIsTone.push_back(isTone);
        result.player = std::move(player);
        return result;
    }

    QHash<QString, Answer> files_;
};

}  // namespace corvane
