#include "platform/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <vector>

namespace corvane {

QRectF keepOnScreen(const QRectF& frame, const QRectF& v) {
    double x = frame.left(), t = frame.top();
    const double w = frame.width(), h = frame.height();
    if (x + w > v.right()) x = std::max(v.left(), v.right() - w);
    if (t + h > v.bottom()) t = std::max(v.bottom() - h, v.top());
    if (x < v.left()) x = v.left();
    if (t < v.top()) t = v.top();
    return QRectF(x, t, w, h);
}

namespace {

double areaOf(const QRectF& r) { return r.isEmpty() ? 0.0 : r.width() * r.height(); }

std::vector<double> sortedEdges(std::vector<double> edges) {
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    return edges;
}

}  // namespace

QRectF fitOntoScreens(const QRectF& frame, const QList<QRectF>& areas) {
    // The screens' edges cut the desktop into cells, each of which lies
    // wholly on a screen or wholly off every screen; a rectangle of whole
    // cells is shown whole when all its cells are on a screen. Screens are
    // few, so every such rectangle is tried.
    std::vector<double> xEdges, yEdges;
    for (const QRectF& a : areas) {
        if (a.isEmpty() || !std::isfinite(a.left()) || !std::isfinite(a.top()) || !std::isfinite(a.right()) ||
            !std::isfinite(a.bottom()))
            continue;
        xEdges.insert(xEdges.end(), {a.left(), a.right()});
        yEdges.insert(yEdges.end(), {a.top(), a.bottom()});
    }
    const std::vector<double> xs = sortedEdges(std::move(xEdges));
    const std::vector<double> ys = sortedEdges(std::move(yEdges));
    if (xs.size() < 2 || ys.size() < 2) return frame;
    const std::size_t columns = xs.size() - 1, rows = ys.size() - 1;
    // shown[r][c]: counts of cells on a screen above and left of (r, c), so
    // that any rectangle of cells is checked at once.
    std::vector<std::vector<int>> shown(rows + 1, std::vector<int>(columns + 1, 0));
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns; ++c) {
            const QPointF centre((xs[c] + xs[c + 1]) / 2, (ys[r] + ys[r + 1]) / 2);
            const bool on = std::any_of(areas.begin(), areas.end(), [&](const QRectF& a) { return a.contains(centre); });
            shown[r + 1][c + 1] = shown[r][c + 1] + shown[r + 1][c] - shown[r][c] + (on ? 1 : 0);
        }
    }
    const double whole = areaOf(frame);
    QRectF best = frame;
    double bestKept = -1, bestSize = -1, bestMove = 0;
    for (std::size_t left = 0; left < columns; ++left) {
        for (std::size_t right = left + 1; right <= columns; ++right) {
            for (std::size_t top = 0; top < rows; ++top) {
                for (std::size_t bottom = top + 1; bottom <= rows; ++bottom) {
                    const int cells = int((right - left) * (bottom - top));
                    if (shown[bottom][right] - shown[top][right] - shown[bottom][left] + shown[top][left] != cells)
                        continue;
                    const QRectF area(QPointF(xs[left], ys[top]), QPointF(xs[right], ys[bottom]));
                    const QRectF r = keepOnScreen(QRectF(frame.topLeft(), frame.size().boundedTo(area.size())), area);
                    const double kept = areaOf(r.intersected(frame));
                    const double size = areaOf(r);
                    const double move = std::abs(r.left() - frame.left()) + std::abs(r.top() - frame.top());
                    const bool better = kept != bestKept ? kept > bestKept
                                        : size != bestSize ? size > bestSize
                                                           : move < bestMove;
                    if (!better) continue;
                    best = r;
                    bestKept = kept;
                    bestSize = size;
                    bestMove = move;
                    // Nothing keeps more than the whole frame where it is.
                    if (kept >= whole && move == 0 && r == frame) return frame;
                }
            }
        }
    }
    return best;
}

QList<QRectF> visibleScreenAreas() {
    QList<QRectF> areas;
    for (const QScreen* s : QGuiApplication::screens()) areas << QRectF(s->availableGeometry());
    return areas;
}

}  // namespace corvane
