#pragma once

#include <QList>
#include <QRectF>

namespace corvane {

// Where a window's frame may stand on a desktop of one or more screens, for
// both programs' windows. Rectangles are in Qt's global coordinates (origin
// top left, y down).

// Pulls a frame back inside one area: moved first, cut only where it is
// larger than the area. A frame larger than the area ends at its top-left
// corner.
QRectF keepOnScreen(const QRectF& frame, const QRectF& area);

// A frame on the desktop that `areas` (one rectangle per screen) make up
// together. Where the screens together show all of it, it stays as it is,
// spread over several of them or not. Otherwise only what no screen shows is
// moved or cut: of every rectangle the screens show whole, the one that keeps
// most of the frame where it stands (then the larger frame, then the shorter
// move) takes it, moved and cut by keepOnScreen. Without areas it stays.
QRectF fitOntoScreens(const QRectF& frame, const QList<QRectF>& areas);

// The area each screen leaves to windows (without panels and docks), as the
// application's screens are now; none without a screen.
QList<QRectF> visibleScreenAreas();

}  // namespace corvane
