#pragma once

class QWidget;

namespace corvane {

// Scrolls the page around `widget` so that the whole of it is in view, once
// the page is laid out with it: a line that just appeared under the control
// the user pressed (why a pick was refused, say) may lie below the visible
// part of the page. A widget outside any scrolling page, or already in view,
// moves nothing.
void revealInPage(QWidget* widget);

}  // namespace corvane
