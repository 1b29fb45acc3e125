/*
 * Bridges SystemTimeZoneProvider to zoneChanged. The provider's listener, called on its reading
 * thread, queues take onto this object's thread. take emits only when the provider's adopted
 * revision differs from the one last seen. timedated's PropertiesChanged only pokes the provider
 * to reread at once.
 */
#include "platform/TimeZoneWatcher.h"

#include <QDBusConnection>
#include <QMetaObject>

#include "platform/TimeZones.h"

namespace corvane {

SystemTimeZoneWatcher::SystemTimeZoneWatcher(QObject* parent) : TimeZoneWatcher(parent) {
    SystemTimeZoneProvider& zones = SystemTimeZoneProvider::instance();
    // Listening before adopt means a change right after adopt still reaches take.
    m_listener = zones.listen([this] { QMetaObject::invokeMethod(this, &SystemTimeZoneWatcher::take, Qt::QueuedConnection); });
    m_seen = zones.adopt();
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.connect(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                    this, SLOT(onTimedatePropertiesChanged()));
    }
}

SystemTimeZoneWatcher::~SystemTimeZoneWatcher() { SystemTimeZoneProvider::instance().unlisten(m_listener); }

void SystemTimeZoneWatcher::onTimedatePropertiesChanged() { SystemTimeZoneProvider::instance().poke(); }

void SystemTimeZoneWatcher::take() {
    const std::uint64_t seen = SystemTimeZoneProvider::instance().adopt();
    // Repeated calls without a new revision emit nothing.
    if (seen == m_seen) return;
    m_seen = seen;
    Q_EMIT zoneChanged();
}

}  // namespace corvane
