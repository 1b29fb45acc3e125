#pragma once

#include <QSet>
#include <QString>

namespace corvane {

// The installed font families, read on first use and kept for the run: a
// font installed later is seen after the next start.
const QSet<QString>& installedFontFamilies();

// The family the windows draw for the settings' font family: the desktop's
// sans-serif for the default, as fontFamilyToDraw gives it, checked against
// installedFontFamilies().
QString fontFamilyToDraw(const QString& stored);

}  // namespace corvane
