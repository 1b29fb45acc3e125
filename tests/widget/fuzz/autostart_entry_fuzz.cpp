// Whatever stands in the autostart entry, reading it ends, and the widget's
// menu keeps its word: switched on, the entry starts this widget; switched
// off, it does not.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

#include "widget/HostSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    // The program file, and a link to it on the search path the entry may
    // name it through.
    static const QString program = [] {
        const QString file = dir.filePath(QStringLiteral("opt/tickora-widget"));
        QDir().mkpath(dir.filePath(QStringLiteral("opt")));
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly)) std::abort();
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::link(file, dir.filePath(QStringLiteral("bin/tickora-widget")));
        return file;
    }();
    QProcessEnvironment session;
    session.insert(QStringLiteral("PATH"), dir.filePath(QStringLiteral("bin")) + QStringLiteral(":/usr/bin:/bin"));
    session.insert(QStringLiteral("HOME"), dir.path());
    const corvane::HostSettings settings(dir.filePath(QStringLiteral("config")), program, session);

    const QString entry = settings.autostartFile();
    QDir().mkpath(QFileInfo(entry).absolutePath());
    for (const bool on : {true, false}) {
        QFile::remove(entry);
        {
            QFile file(entry);
            if (!file.open(QIODevice::WriteOnly)) std::abort();
            file.write(reinterpret_cast<const char*>(data), qint64(size));
        }
        (void)settings.autostartEnabled();
        if (!settings.setAutostart(on)) std::abort();
        if (settings.autostartEnabled() != on) std::abort();
    }
    return 0;
}
