#pragma once

#include "model/Settings.h"
#include "services/AudioService.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace corvane {

// An open alert: shown over the clocks until the user ends it.
struct AlertItem {
    QString id;  // upper-case UUID, also the owner of its sound on the alarm channel
    QString title;
    QString subtitle;

    bool operator==(const AlertItem&) const = default;
};

// The open alerts and which of them rings: one sound at a time on the alarm
// channel, the newest alert's. The rules of who rings next are here, in one
// place:
// - An alert that opens rings at once, in place of any other.
// - When a sound ends by itself or its alert is ended, the newest open
//   alert whose sound loops rings again (an alarm must not go quiet).
// - When the output fails (no server, the server lost or refused the
//   stream), no other alert is tried: it would fail the same way, and its
//   failure would hand the ring back. The alert rings again as soon as the
//   output is back.
// - Each alert keeps its own line saying why its sound is not heard: while
//   its start is refused, while it waits for the output, and while its
//   sound plays to no one (a server that stopped answering, a sink that is
//   no device). The line goes once that alert's sound is heard.
// - When the built-in tone takes over part-way, or once the sound's file
//   turns out unusable a moment after the start, the alert says why.
//
// Main thread only.
class AlertCenter final : public QObject {
    Q_OBJECT
public:
    explicit AlertCenter(AudioService& audio, QObject* parent = nullptr);
    ~AlertCenter() override;

    // Oldest first.
    const std::vector<AlertItem>& alerts() const { return alerts_; }
    // Alerts whose radio wake-up stayed silent and rang their own sound.
    const QSet<QString>& radioFallbackAlerts() const { return radioFallback_; }
    bool isOpen(const QString& id) const;

    // Opens `alert`; with a sound it rings at once, rising over `fadeSeconds`.
    // `title` names what rings where the desktop shows the sound ("Wecker 1").
    void raise(const AlertItem& alert, const std::optional<SoundSettings>& sound, double fadeSeconds,
               const QString& title = {});
    // An open alert's radio wake-up stayed silent: its own sound rings.
    void ringInsteadOfRadio(const QString& id, const SoundSettings& sound, double fadeSeconds);
    // Ends the alert and its sound; the next alert may ring.
    void dismiss(const QString& id);
    // Before the program ends: silent, and nothing rings again.
    void silence();

Q_SIGNALS:
    void alertsChanged();
    void radioFallbackAlertsChanged();

private:
    void ring(const QString& id, const SoundSettings& sound, double fadeSeconds);
    void stopRinging();
    void ringNewestLooping(const QString& except);
    void ownerChanged();
    void fellBack(AudioChannel channel);
    void outputChanged();
    void ringSilencedAgain();
    void hearingChanged(AudioChannel channel);
    void followHearing(const QString& id);
    void noteSilent(const QString& id);
    void setSilenced(const std::optional<QString>& id);
    void setUnheardLine(const QString& id, const QString& reason);
    void clearUnheardLine(const QString& id);
    void addLine(const QString& id, const QString& line);
    void removeLine(const QString& id, const QString& line);
    AlertItem* find(const QString& id);

    AudioService& audio_;
    std::vector<AlertItem> alerts_;
    std::map<QString, SoundSettings> sounds_;  // no entry while a radio wake-up is watched
    std::map<QString, QString> titles_;
    QSet<QString> radioFallback_;
    // While we ourselves start or stop a sound, an emptied channel is not a
    // sound that ended.
    int changing_ = 0;
    std::optional<QString> lastOwner_;
    // The alert that rang when the output failed: it rings again when the
    // output is back.
    std::optional<QString> silenced_;
    // Per alert, the line on it that says why its sound is not heard.
    std::map<QString, QString> unheardLines_;
    // Changes of the output so far, and how many there had been when the
    // alarm channel last started: a failure that comes after the output
    // changed again must not wait for yet another change.
    quint64 outputChanges_ = 0;
    quint64 outputChangesAtRing_ = 0;
    bool quiet_ = false;
};

}  // namespace corvane
