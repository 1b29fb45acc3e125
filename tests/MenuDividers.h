#pragma once

// How well each divider of a menu stands out, read off the painted menu.

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QVector>
#include <algorithm>

#include "model/Theme.h"

namespace corvane::testing {

// For every plain separator of `menu` (a section title is text, not a line),
// the best contrast of its row against the
// menu just above it: a divider the eye can find reaches about 1.4 or more.
inline QVector<double> dividerContrasts(QMenu& menu) {
    menu.resize(menu.sizeHint());
    const QImage shot = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const auto rgb = [&](QPoint p) {
        const QRgb c = shot.pixel(p);
        return RGB{std::uint8_t(qRed(c)), std::uint8_t(qGreen(c)), std::uint8_t(qBlue(c))};
    };
    QVector<double> contrasts;
    for (QAction* a : menu.actions()) {
        if (!a->isSeparator() || !a->text().isEmpty()) continue;
        const QRect r = menu.actionGeometry(a);
        double best = 1;
        for (int y = r.top(); y <= r.bottom(); ++y)
            best = std::max(best, ThemeColors::contrastRatio(rgb({r.center().x(), y}), rgb({r.center().x(), r.top()})));
        contrasts << best;
    }
    return contrasts;
}

}  // namespace corvane::testing
