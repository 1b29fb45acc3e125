#include "platform/TimeZoneWatcher.h"

#include <QDBusConnection>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStringList>

#include "platform/TimeZones.h"

namespace corvane {

namespace {
const QString kLocaltime = QStringLiteral("/etc/localtime");
const QString kEtc = QStringLiteral("/etc");
const QString kTimezoneFile = QStringLiteral("/etc/timezone");
}  // namespace

SystemTimeZoneWatcher::SystemTimeZoneWatcher(QObject* parent)
    : TimeZoneWatcher(parent),
      m_files(new QFileSystemWatcher(this)),
      m_zone(SystemTimeZoneProvider::instance().current().id()) {
    for (const QString& path : {kLocaltime, kTimezoneFile, kEtc}) {
        if (QFileInfo::exists(path)) m_files->addPath(path);
    }
    connect(m_files, &QFileSystemWatcher::fileChanged, this, [this](const QString&) { recheck(); });
    connect(m_files, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) { recheck(); });
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        bus.connect(QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
                    QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"),
                    this, SLOT(onTimedatePropertiesChanged()));
    }
}

void SystemTimeZoneWatcher::onTimedatePropertiesChanged() {
    recheck();
}

void SystemTimeZoneWatcher::recheck() {
    // A watch stays with the file it was set on: one replaced by a rename
    // (or a link made to lead elsewhere) would go unheard, and a copy
    // written over in place tells only its own watch, not the folder's.
    // Each file is watched anew under its name.
    const QStringList watched = m_files->files();
    for (const QString& path : {kLocaltime, kTimezoneFile}) {
        if (watched.contains(path)) m_files->removePath(path);
        if (QFileInfo::exists(path)) m_files->addPath(path);
    }
    // The provider's answer, looked at anew now, not a second later: whoever
    // hears of a change asks it next, and must get the new zone.
    SystemTimeZoneProvider& zones = SystemTimeZoneProvider::instance();
    zones.forget();
    const QByteArray zone = zones.current().id();
    if (zone == m_zone) return;
    m_zone = zone;
    Q_EMIT zoneChanged();
}

}  // namespace corvane
