/*
 * Places its rows by hand with setGeometry, without a layout. setRows records where each kept row
 * stands now (fromY_), gives new rows an opacity effect at 0, and marks removed rows as leaving.
 * motion_ then runs from 0 to 1 over kDurationMs, and each value calls place(progress). place
 * moves each row from its start toward its resting y, fades the entering and leaving rows, and
 * moves the reported height_ from fromHeight_ toward restingHeight(). When the motion finishes,
 * settle() deletes the rows that left, drops the effects and places everything at 1.0. Markers
 * stand at the resting places and are placed apart from the rows.
 */
#include "settings/display/RowStack.h"

#include <QGraphicsOpacityEffect>
#include <utility>

namespace corvane {

RowStack::RowStack(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing) {
    // The height is fixed to sizeHint, which is height_, so the parent layout follows the animated
    // height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    motion_.setStartValue(0.0);
    motion_.setEndValue(1.0);
    motion_.setDuration(kDurationMs);
    // Slow at both ends, like the toolkit's default animation.
    motion_.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&motion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { place(v.toDouble()); });
    connect(&motion_, &QAbstractAnimation::finished, this, &RowStack::settle);
}

QWidget* RowStack::at(int index) const {
    return index >= 0 && index < count() ? rows_[std::size_t(index)] : nullptr;
}

int RowStack::indexOf(const QWidget* row) const {
    const auto it = std::find(rows_.begin(), rows_.end(), row);
    return it == rows_.end() ? -1 : int(it - rows_.begin());
}

// Sums the hinted height plus spacing of every row above the index. With heights 40 and 50 and
// spacing 8, restingY(2) is 40+8+50+8 = 106. An index past the end stops at the last row.
int RowStack::restingY(int index) const {
    int y = 0;
    for (int i = 0; i < index && i < count(); ++i) y += rows_[std::size_t(i)]->sizeHint().height() + spacing_;
    return y;
}

// Has no spacing after the last row. With heights 40 and 50 and spacing 8 this gives 48+50 = 98,
// and 0 for an empty stack.
int RowStack::restingHeight() const {
    return rows_.empty() ? 0 : restingY(count() - 1) + rows_.back()->sizeHint().height();
}

// Reuses a row's opacity effect. A row with an effect of another kind gets an opacity effect in
// its place.
void RowStack::setFade(QWidget* row, double opacity) {
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(row->graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(row);
        row->setGraphicsEffect(fade);
    }
    fade->setOpacity(opacity);
}

void RowStack::setRows(const std::vector<QWidget*>& rows) {
    if (rows == rows_ && motion_.state() == QAbstractAnimation::Stopped) return;
    // A hidden stack, or one filled for the first time, takes the new rows at once without a
    // motion.
    const bool animate = isVisible() && !rows_.empty();
    // A change in mid-motion starts from where everything stands now; what
    // was still fading is done with.
    motion_.stop();
    for (const QPointer<QWidget>& row : leaving_)
        if (row) row->deleteLater();
    leaving_.clear();
    for (QWidget* row : entering_) row->setGraphicsEffect(nullptr);
    entering_.clear();
    fromY_.clear();

    for (QWidget* row : rows_) {
        if (std::find(rows.begin(), rows.end(), row) != rows.end()) {
            // May be a position in the middle of the motion, so a new motion continues from where
            // the row stands now.
            fromY_[row] = row->y();
        } else if (animate) {
            // Fading out, it takes no clicks and no focus any more.
            row->setAttribute(Qt::WA_TransparentForMouseEvents);
            for (QWidget* child : row->findChildren<QWidget*>()) child->setFocusPolicy(Qt::NoFocus);
            leaving_.emplace_back(row);
        } else {
            row->hide();
            row->deleteLater();
        }
    }
    for (QWidget* row : rows) {
        if (std::find(rows_.begin(), rows_.end(), row) != rows_.end()) continue;
        // A row handed in from elsewhere becomes a child here; it is only moved and never
        // recreated.
        if (row->parentWidget() != this) row->setParent(this);
        if (animate) {
            entering_.push_back(row);
            setFade(row, 0.0);
        }
        row->show();
    }
    // The height animates from what the column reports now, not from the last resting height.
    fromHeight_ = height_;
    rows_ = rows;
    if (!animate) {
        settle();
        return;
    }
    // Puts everything at its start before the first frame, so no row flashes at its end place.
    place(0.0);
    motion_.start();
}

void RowStack::setMarkers(std::vector<QWidget*> markers) {
    markers_ = std::move(markers);
    placeMarkers();
}

// Marker i stands at restingY(i) and keeps its own width. A marker without a row (i past the last
// row) uses its own hint and stands below the last row.
void RowStack::placeMarkers() {
    for (std::size_t i = 0; i < markers_.size(); ++i) {
        QWidget* marker = markers_[i];
        const int h = i >= rows_.size() ? marker->sizeHint().height()
                      : markerHeight_ ? markerHeight_(rows_[i])
                                      : rows_[i]->sizeHint().height();
        marker->setGeometry(0, restingY(int(i)), marker->width(), h);
        marker->raise();
    }
}

void RowStack::place(double progress) {
    placing_ = true;
    int y = 0;
    for (QWidget* row : rows_) {
        const int h = row->sizeHint().height();
        const auto from = fromY_.find(row);
        const int start = from == fromY_.end() ? y : from->second;
        // A row without a recorded start (a new one) starts at its own resting y, so it only fades
        // in. A row moving from 100 to 40 stands at 70 when progress is 0.5.
        row->setGeometry(0, int(std::lround(start + (y - start) * progress)), width(), h);
        y += h + spacing_;
    }
    for (QWidget* row : entering_) setFade(row, progress);
    for (const QPointer<QWidget>& row : leaving_) {
        if (!row) continue;
        setFade(row, 1.0 - progress);
        // A leaving row keeps its y and only follows the column's width while it fades out.
        row->resize(width(), row->height());
    }
    placing_ = false;
    // A row changed its height while it was being placed, so placing starts again with the same
    // progress. That inner call already set the height, so this one returns.
    if (std::exchange(placeAgain_, false)) {
        place(progress);
        placeMarkers();
        return;
    }
    const int h = int(std::lround(fromHeight_ + (restingHeight() - fromHeight_) * progress));
    if (h != height_) {
        height_ = h;
        // Asks the parent layout again only when the reported height changed.
        updateGeometry();
    }
}

void RowStack::settle() {
    for (const QPointer<QWidget>& row : leaving_) {
        if (!row) continue;
        row->hide();
        row->deleteLater();
    }
    leaving_.clear();
    // Without the effect the rows paint straight again.
    for (QWidget* row : entering_) row->setGraphicsEffect(nullptr);
    entering_.clear();
    fromY_.clear();
    place(1.0);
}

void RowStack::rowHeightChanged() {
    // Called from inside place, through a row's setGeometry; the outer place handles it once it is
    // done.
    if (placing_) {
        placeAgain_ = true;
        return;
    }
    // A stopped motion means everything is at rest; otherwise placing continues at the current
    // progress.
    place(motion_.state() == QAbstractAnimation::Stopped ? 1.0 : motion_.currentValue().toDouble());
    placeMarkers();
}

void RowStack::resizeEvent(QResizeEvent*) {
    place(motion_.state() == QAbstractAnimation::Stopped ? 1.0 : motion_.currentValue().toDouble());
    placeMarkers();
}

QSize RowStack::sizeHint() const {
    int w = 0;
    // The height reported is height_, the animated value, not the resting height.
    for (const QWidget* row : rows_) w = std::max(w, row->sizeHint().width());
    return {w, height_};
}

QSize RowStack::minimumSizeHint() const {
    int w = 0;
    for (const QWidget* row : rows_) w = std::max(w, row->minimumSizeHint().width());
    return {w, height_};
}

}  // namespace corvane
