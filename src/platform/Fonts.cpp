/*
 * Works out which font family a window draws for a stored family name. A name of the desktop's
 * sans-serif becomes the family that fontconfig actually resolves for it. That answer is worked
 * out once and kept behind a mutex for every thread. It can only be worked out on the GUI thread
 * of a GUI application; until then the generic name stands in and nothing is stored, so a later
 * call on the GUI thread still resolves it.
 */
#include "platform/Fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QThread>

#include <mutex>

namespace corvane {

namespace {

// The font database needs a GUI application, and its thread.
bool canAskFonts() {
    const QCoreApplication* app = QCoreApplication::instance();
    // False when there is no application at all or only a QCoreApplication, since qobject_cast of
    // either yields null.
    return qobject_cast<const QGuiApplication*>(app) && QThread::currentThread() == app->thread();
}

QString resolveSans() {
    QFont sans(desktopSansName());
    sans.setStyleHint(QFont::SansSerif);
    const QString resolved = QFontInfo(sans).family();
    const QStringList installed = QFontDatabase::families();
    // The resolved name counts only when it is an installed family; an empty or unknown answer
    // falls through.
    if (!resolved.isEmpty() && installed.contains(resolved)) return resolved;
    // A fontconfig without a sans-serif rule: the application's own font.
    const QString ui = QFontInfo(QGuiApplication::font()).family();
    if (!ui.isEmpty() && installed.contains(ui)) return ui;
    // With no installed families at all, the generic name stands in.
    return installed.isEmpty() ? desktopSansName() : installed.front();
}

}  // namespace

QString desktopSansName() {
    return QStringLiteral("sans-serif");
}

bool namesDesktopSans(const QString& family) {
    // fontconfig's own aliases of the generic family.
    for (const char* name : {"sans-serif", "sans serif", "sans"})
        if (family.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

QString platformDefaultFontFamily() {
    static std::mutex mutex;
    static QString resolved;
    const std::lock_guard<std::mutex> lock(mutex);
    // An empty value means the font database has not been asked yet.
    if (!resolved.isEmpty()) return resolved;
    if (!canAskFonts()) return desktopSansName();
    resolved = resolveSans();
    return resolved;
}

QString fontFamilyToDraw(const QString& stored, const std::function<bool(const QString&)>& installed) {
    if (namesDesktopSans(stored)) return platformDefaultFontFamily();
    // The installed callback is consulted only for this one name.
    if (stored == QLatin1String("Helvetica Neue") && !installed(stored)) return platformDefaultFontFamily();
    return stored;
}

}  // namespace corvane
