/*
 * Reads the installed font family names once into a set kept for the run, and answers the
 * one-argument fontFamilyToDraw with the two-argument form, checking each family against that set.
 */
#include "shell/digital/FontFamilies.h"

#include <QFontDatabase>

#include "platform/Fonts.h"

namespace corvane {

const QSet<QString>& installedFontFamilies() {
    static const QSet<QString> families = [] {
        const QStringList names = QFontDatabase::families();
        QSet<QString> set;
        set.reserve(names.size());
        for (const QString& n : names) set.insert(n);
        return set;
    }();
    return families;
}

QString fontFamilyToDraw(const QString& stored) {
    return fontFamilyToDraw(stored, [](const QString& family) { return installedFontFamilies().contains(family); });
}

}  // namespace corvane
