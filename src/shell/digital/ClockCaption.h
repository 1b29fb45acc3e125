#pragma once

#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

#include "model/Theme.h"

class QPainter;

namespace corvane {

// One caption line as it is drawn: its text, cut off with an ellipsis only
// when even half size is too wide, in its own font shrunk by `scale`.
// Fonts come in whole pixels only, so a line is not drawn in a smaller font
// but in its own one under a painter scaled by `scale`: the size follows the
// room continuously, and lines of nearly the same length come out at nearly
// the same size instead of a whole pixel apart.
struct CaptionLine {
    QFont font;  // the line's own font, before shrinking
    QString text;
    double scale = 1.0;  // of the line's own font size
    bool whole = true;   // false: `text` ends in an ellipsis

    // The width the text takes as drawn.
    double width() const;
    // The size the text is drawn at.
    double pointSize() const { return font.pointSizeF() * scale; }
    // Draws the text into `rect` with Qt's alignment `flags`; the rect keeps
    // its place and size whatever the scale.
    void draw(QPainter& painter, const QRectF& rect, int flags) const;
};

// Title and zone line as fitted into one width. Built once after a text, a
// font or the width changed; painting the same caption again measures nothing.
struct CaptionLayout {
    CaptionLine title;
    CaptionLine subtitle;
    // The heights of the unshrunk lines, which the caption keeps.
    double titleHeight = 0;
    double subtitleHeight = 0;
};

namespace captionfit {

inline constexpr double kMinScale = 0.5;

// The largest factor in [minScale, 1] by which `font` may shrink so that
// `text` drawn shrunk is at most `width` wide. Nothing when even minScale is
// too wide.
std::optional<double> scaleToFit(const QString& text, const QFont& font, double width,
                                 double minScale = kMinScale);

// The line drawn for `text` in `width`: at its own fitting scale; when
// `minScale` (half size) is too wide, that size cut off with an ellipsis.
CaptionLine fitLine(const QString& text, const QFont& font, double width, double minScale = kMinScale);

// Each line fitted on its own: a title that fits keeps its size however long
// the zone line under it is, and the other way round.
CaptionLayout fit(const QString& title, const QString& subtitle, const QFont& titleFont,
                  const QFont& subtitleFont, double width);

}  // namespace captionfit

// Title and zone line under an analog dial, both scaled with the dial. Each
// stays on one line: it shrinks to half its size before it is cut off.
class ClockCaption : public QWidget {
    Q_OBJECT
public:
    explicit ClockCaption(QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    void setScale(double scale);
    double scale() const { return scale_; }

    const QFont& titleFont() const { return titleFont_; }
    const QFont& subtitleFont() const { return subtitleFont_; }
    static double titleSize(double scale) { return 15.0 * scale; }
    static double subtitleSize(double scale) { return 12.0 * scale; }
    // What is drawn in the current width.
    const CaptionLayout& shown() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // A fitted caption drawn into `rect` (vertically centred), for views
    // that paint it themselves. Measures nothing.
    static void paint(QPainter& painter, const QRectF& rect, const CaptionLayout& caption,
                      const ThemeColors& theme);
    static double height(const QFont& titleFont, const QFont& subtitleFont);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void refit() const;
    // Takes `scale` and its fonts whether or not it differs from the current.
    void applyScale(double scale);

    QString title_;
    QString subtitle_;
    double scale_ = 1.0;  // with its fonts from construction on
    QFont titleFont_;
    QFont subtitleFont_;
    // Fitted when next drawn or asked for after a text, the scale or the
    // width changed: once, however many of them change together (a new
    // clock's texts arrive just before the caption is placed).
    mutable CaptionLayout shown_;
    mutable int fittedWidth_ = -1;
};

}  // namespace corvane
