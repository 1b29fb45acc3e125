#pragma once

// Notices when the user changes the system's time zone while the program
// runs, so the texts that are read in the current zone follow at once.

#include <QObject>

#include <cstdint>

namespace corvane {

class TimeZoneWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    // The system zone is now a different one.
    void zoneChanged();
};

// Reports what SystemTimeZoneProvider's reading thread finds (a file on the
// way to the zone changed, or a zone known by its offsets changed its
// offset) on this object's thread. The provider's current() changes at
// that moment and not before, so whatever this thread reads in the local
// zone changes together, when zoneChanged is emitted. timedated's property
// changes have the files read at once.
class SystemTimeZoneWatcher final : public TimeZoneWatcher {
    Q_OBJECT
public:
    explicit SystemTimeZoneWatcher(QObject* parent = nullptr);
    ~SystemTimeZoneWatcher() override;

private Q_SLOTS:
    void onTimedatePropertiesChanged();

private:
    void take();

    int m_listener = -1;
    std::uint64_t m_seen = 0;
};

// Changes only when told to.
class FakeTimeZoneWatcher final : public TimeZoneWatcher {
    Q_OBJECT
public:
    using TimeZoneWatcher::TimeZoneWatcher;
    void announce() { Q_EMIT zoneChanged(); }
};

}  // namespace corvane
