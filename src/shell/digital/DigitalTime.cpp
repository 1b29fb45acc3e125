/*
 * Lays out and draws the digits of a digital clock. DigitalTimeText resolves its font, caches each
 * character's QStaticText and advance in prepared_, and relayout places every character in a cell,
 * widening digits to the widest digit. paint copies per-character bitmaps from a process-wide
 * registry of shared sprite sets when the device transform is a uniform positive scale, and falls
 * back to static text otherwise. changedSpan lets a caller repaint only the cells a new second
 * touched. DigitalTime wraps one DigitalTimeText as a widget and asks for new geometry only when
 * its size changes.
 */
#include "shell/digital/DigitalTime.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <cmath>

#include "platform/Text.h"
#include "shell/components/Theme.h"
#include "shell/digital/FontFamilies.h"

namespace corvane {

namespace {
// Built once and handed out by reference. relayout uses its width as the block's minimum.
const QString& widestSample() {
    static const QString sample = QStringLiteral("00:00:00");
    return sample;
}
}  // namespace

// The stored family is used only when its drawn family is non-empty and installed; otherwise the
// interface font. Both results are semibold.
QFont DigitalTimeText::resolveFont(const QString& stored, double size) {
    const QString family = fontFamilyToDraw(stored);
    if (!family.isEmpty() && installedFontFamilies().contains(family)) {
        QFont f(family);
        return sizedFont(f, size, QFont::DemiBold);
    }
    return uiFont(size, QFont::DemiBold);
}

void DigitalTimeText::setFont(const QString& family, double size) {
    const QFont f = resolveFont(family, size);
    // An equal font skips the work only once a layout exists; while glyphs_ is empty (before any
    // text, or with an empty text) it lays out again.
    if (f == font_ && !glyphs_.empty()) return;
    font_ = f;
    // Both caches depend on the font. Resetting sprites_ drops this clock's hold on its sprite
    // set, which expires once no clock holds it.
    prepared_.clear();
    sprites_.reset();
    relayout();
}

const DigitalTimeText::Prepared& DigitalTimeText::preparedGlyph(QChar c) {
    // A clock shows a dozen different characters: each is laid out and
    // measured once per font, not once a second.
    for (const Prepared& p : prepared_)
        if (p.c == c) return p;
    // Prepared for the identity transform in font_, plain text, so markup-like characters draw as
    // themselves.
    QStaticText text{QString(c)};
    text.setTextFormat(Qt::PlainText);
    text.prepare(QTransform(), font_);
    // The returned reference points into prepared_ and stays valid only until the next character
    // is added, so callers read it before asking for another.
    prepared_.push_back({c, std::move(text), QFontMetricsF(font_).horizontalAdvance(c)});
    return prepared_.back();
}

struct DigitalTimeText::SpriteSet {
    QFont font;
    double scale = 0;
    QRgb color = 0;
    std::vector<Sprite> sprites;
};

// The registry holds weak pointers only. Each call drops expired entries while it looks for a live
// set with the same scale, colour and font, and makes a new one when none matches.
std::shared_ptr<DigitalTimeText::SpriteSet> DigitalTimeText::spriteSet(const QFont& font, double scale, QRgb color) {
    // Asked only when a clock's font, scale or colour changes, never per frame.
    static std::vector<std::weak_ptr<SpriteSet>> sets;
    std::shared_ptr<SpriteSet> found;
    std::erase_if(sets, [&](const std::weak_ptr<SpriteSet>& weak) {
        std::shared_ptr<SpriteSet> set = weak.lock();
        if (!set) return true;
        if (!found && set->scale == scale && set->color == color && set->font == font) found = set;
        return false;
    });
    if (found) return found;
    auto set = std::make_shared<SpriteSet>();
    set->font = font;
    set->scale = scale;
    set->color = color;
    sets.push_back(set);
    return set;
}

const DigitalTimeText::Sprite* DigitalTimeText::sprite(QChar c, double scale, const QColor& color) const {
    // The font is not compared here because setFont resets sprites_ whenever the font changes.
    if (!sprites_ || scale != sprites_->scale || color.rgba() != sprites_->color)
        sprites_ = spriteSet(font_, scale, color.rgba());
    std::vector<Sprite>& sprites = sprites_->sprites;
    for (const Sprite& s : sprites)
        if (s.c == c) return &s;
    // Room beyond the ink box for antialiasing and for glyphs whose ink
    // leaves their box.
    const QRectF ink = QFontMetricsF(font_).boundingRect(c).adjusted(-2, -2, 2, 2);
    // The ink box in device pixels, aligned outwards: the box (-2, -50, 40×54) at scale 2 becomes
    // (-4, -100, 80×108).
    const QRect device = QRectF(ink.topLeft() * scale, ink.size() * scale).toAlignedRect();
    // An empty or oversized image gives no sprite, and paint then draws that character as static
    // text.
    if (device.isEmpty() || device.width() > 4096 || device.height() > 4096) return nullptr;
    QImage image(device.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return nullptr;
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Shifts the baseline origin to where the device rect's top-left sits in the image, so
        // text drawn at (0, 0) lands on its baseline.
        p.translate(-device.topLeft());
        p.scale(scale, scale);
        p.setFont(font_);
        p.setPen(color);
        p.drawText(QPointF(0, 0), QString(c));
    }
    // Records the scale the pixels were drawn at, in keeping with their device-pixel size.
    image.setDevicePixelRatio(scale);
    sprites.push_back({c, std::move(image), device});
    // The pointer stays valid only until another sprite is added to this set; paint uses it at
    // once.
    return &sprites.back();
}

bool DigitalTimeText::setText(const QString& text) {
    // An equal text returns false, except when a non-empty text has no layout yet (after a font
    // change that found glyphs_ empty).
    if (text == text_ && (!glyphs_.empty() || text.isEmpty())) return false;
    text_ = text;
    relayout();
    return true;
}

void DigitalTimeText::relayout() {
    const QFontMetricsF fm(font_);
    digitWidth_ = 0;
    // Also prepares the digits, so each of them is measured once per font.
    for (QChar c = u'0'; c <= u'9'; c = QChar(c.unicode() + 1))
        digitWidth_ = std::max(digitWidth_, preparedGlyph(c).advance);
    ascent_ = fm.ascent();

    auto widthOf = [&](QStringView s) {
        double w = 0;
        for (QChar c : s) w += c.isDigit() ? digitWidth_ : preparedGlyph(c).advance;
        return w;
    };

    glyphs_.clear();
    glyphs_.reserve(std::size_t(text_.size()));
    double x = 0;
    for (QChar c : text_) {
        const Prepared& prepared = preparedGlyph(c);
        const double advance = c.isDigit() ? digitWidth_ : prepared.advance;
        Glyph g;
        g.c = c;
        g.text = prepared.text;
        // A digit sits in the middle of its widened cell.
        g.x = x + (advance - prepared.advance) / 2;
        g.cell = x;
        g.advance = advance;
        glyphs_.push_back(std::move(g));
        x += advance;
    }
    textWidth_ = x;
    // Never narrower than the sample in this font: a shorter text such as "9:05" still gets the
    // sample's width, and the height is the font's line height.
    size_ = QSizeF(std::max(textWidth_, widthOf(widestSample())), fm.height());
}

std::pair<double, double> DigitalTimeText::changedSpan(const QString& before) const {
    // Mismatched lengths, or a layout that doesn't match the text, give the empty span {0, 0}.
    if (before.size() != text_.size() || std::size_t(text_.size()) != glyphs_.size()) return {0, 0};
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < text_.size(); ++i) {
        if (before[i] == text_[i]) continue;
        if (first < 0) first = i;
        last = i;
    }
    if (first < 0) return {0, 0};
    // Ink may reach a little past a digit's widened cell (italic or wide
    // faces); a fifth of a digit on each side covers the fonts seen.
    const double slack = digitWidth_ * 0.2;
    const Glyph& a = glyphs_[std::size_t(first)];
    const Glyph& b = glyphs_[std::size_t(last)];
    // From the first changed cell's left edge to the last changed cell's right edge, each widened
    // by the slack: with digitWidth_ 40 the slack is 8 on each side.
    return {a.cell - slack, b.cell + b.advance + slack};
}

void DigitalTimeText::paint(QPainter& painter, const QRectF& rect, const QColor& color) const {
    // Centred on textWidth_, not on size_'s width, so a text narrower than the sample sits in the
    // middle. The vertical centring uses the full line height.
    const double left = rect.center().x() - textWidth_ / 2;
    const double top = rect.center().y() - size_.height() / 2;
    const QTransform t = painter.deviceTransform();
    // Sprites are used only for translation plus an equal, positive x and y scale; rotation,
    // shear, mirroring or unequal scales draw static text.
    const bool pixelAligned =
        t.type() <= QTransform::TxScale && t.m11() > 0 && std::abs(t.m11() - t.m22()) < 1e-9;
    // A new second repaints the changed digits' cells only; the unchanged
    // ones outside them need not be copied again.
    const QPaintEngine* engine = painter.paintEngine();
    // The region being repainted, in device pixels. It is empty when there is no engine, and then
    // every character is drawn.
    const QRect exposed = engine ? engine->systemClip().boundingRect() : QRect();
    bool fontSet = false;
    for (const Glyph& g : glyphs_) {
        // The device scale picks the sprite set, so each screen scale has its own pixels.
        const Sprite* s = pixelAligned ? sprite(g.c, t.m11(), color) : nullptr;
        if (!s) {
            // Font and pen are set once, and only when some character falls back to static text.
            if (!fontSet) {
                painter.setFont(font_);
                painter.setPen(color);
                fontSet = true;
            }
            painter.drawStaticText(QPointF(left + g.x, top), g.text);
            continue;
        }
        // The baseline origin on a whole device pixel, so the sprite's
        // pixels land on the device's as they were drawn.
        const QPointF baseline = t.map(QPointF(left + g.x, top + ascent_));
        // The rounded baseline plus the sprite's offset gives the sprite's top-left in device
        // pixels.
        const QPoint at = QPoint(int(std::lround(baseline.x())), int(std::lround(baseline.y()))) + s->device.topLeft();
        if (!exposed.isEmpty() && !exposed.intersects(QRect(at, s->device.size()))) continue;
        const double k = t.m11();
        // Maps the device rect back through the inverse of the scale and translation, so each
        // image pixel covers exactly one device pixel.
        painter.drawImage(QRectF((at.x() - t.dx()) / k, (at.y() - t.dy()) / k, s->device.width() / k,
                                 s->device.height() / k),
                          s->image);
    }
}

DigitalTime::DigitalTime(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Uhrzeit"));
    // Gives the widget a font, a layout and a size before any settings arrive.
    text_.setFont(QString(), 64);
}

void DigitalTime::setFont(const QString& family, double size) {
    const QSizeF before = text_.size();
    text_.setFont(family, size);
    // Geometry is asked for again only when the block's size changes; a repaint happens either
    // way.
    if (text_.size() != before) updateGeometry();
    update();
}

void DigitalTime::setText(const QString& text) {
    const QSizeF before = text_.size();
    // An unchanged text changes neither the description nor the painting.
    if (!text_.setText(text)) return;
    setAccessibleDescription(text);
    if (text_.size() != before) updateGeometry();
    update();
}

void DigitalTime::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    update();
}

QSize DigitalTime::sizeHint() const {
    const QSizeF s = text_.size();
    // Rounded up so the hint covers the fractional block.
    return QSize(int(std::ceil(s.width())), int(std::ceil(s.height())));
}

void DigitalTime::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    text_.paint(p, QRectF(rect()), color_);
}

}  // namespace corvane
