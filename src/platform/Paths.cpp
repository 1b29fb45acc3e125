/*
 * Builds the program's folders from the XDG base variables. An absolute value is cleaned and used;
 * any other value falls back to a folder below home, or to empty for the runtime folder.
 */
#include "platform/Paths.h"

#include <QDir>

namespace corvane {

namespace {

QString absoluteFromEnvironment(const char* name) {
    const QString value = qEnvironmentVariable(name);
    // An unset variable reads as empty, which is not absolute, so it yields empty too.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString baseFolder(const char* name, const char* belowHome) {
    const QString value = absoluteFromEnvironment(name);
    return value.isEmpty() ? QDir::homePath() + QLatin1String(belowHome) : value;
}

}  // namespace

QString dataHome() {
    return baseFolder("XDG_DATA_HOME", "/.local/share");
}

QString configHome() {
    return baseFolder("XDG_CONFIG_HOME", "/.config");
}

QString runtimeDir() {
    return absoluteFromEnvironment("XDG_RUNTIME_DIR");
}

AppPaths AppPaths::fromEnvironment() {
    return under(dataHome());
}

AppPaths AppPaths::under(const QString& root) {
    // The shared folder is named by kSharedGroupIdentifier, placed beside the Corvane folder.
    return {root + QStringLiteral("/Corvane"), root + u'/' + QLatin1String(kSharedGroupIdentifier)};
}

}  // namespace corvane
