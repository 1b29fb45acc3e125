/*
 * Lays out and paints the desktop widget. widgetGrid decides how many clocks a size family shows
 * and in how many columns; layoutWidget turns that grid into cell, face, title and alarm-line
 * rectangles inside the window's bounds; paintWidget fills the background and draws each shown
 * clock as a digital time box or an analog dial, then its title and the next alarm. Digital times
 * are drawn digit by digit at the widest digit's advance, so the string keeps one width. A time
 * zone identifier that does not resolve falls back to the provider's current zone.
 */
#include "widget/TickoraWidgetView.h"

#include "dial/AnalogClock.h"
#include "platform/Fonts.h"
#include "platform/TimeZones.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double kMargin = 14;        // between the window's edge and the clocks
constexpr double kColumnSpacing = 8;
constexpr double kRowSpacing = 6;
constexpr double kStackSpacing = 4;   // grid to alarm line
constexpr double kCellSpacing = 2;    // face to title
constexpr double kTimePaddingX = 6;
constexpr double kTimePaddingY = 2;
constexpr double kTimeCornerRadius = 8;
// The lower bound for shrinking a digital time. At 30 px base this is ceil(12.0) = 12 px; at 44 px
// it is ceil(17.6) = 18 px.
constexpr double kMinTimeScale = 0.4;
// A title shrinks to at most 70 % of its size; anything still too wide is elided.
constexpr double kMinTitleScale = 0.7;
constexpr int kAlarmFontPixels = 10;

// The pixel size is held at 1 or more, because QFont does not take a size of zero or below.
QFont systemFont(int pixelSize, QFont::Weight weight) {
    QFont font = QGuiApplication::font();
    font.setPixelSize(std::max(1, pixelSize));
    font.setWeight(weight);
    return font;
}

// Every digit takes the widest digit's advance, so the time does not wobble
// from minute to minute.
double digitAdvance(const QFontMetricsF& metrics) {
    // Takes the largest advance among '0' to '9'.
    double widest = 0;
    for (char16_t d = u'0'; d <= u'9'; ++d) widest = std::max(widest, metrics.horizontalAdvance(QChar(d)));
    return widest;
}

// Measures the time exactly as drawTime steps through it: digits use the widest digit's slot, and
// other characters such as the colon use their own advance.
double timeWidth(const QFontMetricsF& metrics, QStringView text) {
    const double digit = digitAdvance(metrics);
    double width = 0;
    for (QChar c : text) width += c.isDigit() ? digit : metrics.horizontalAdvance(c);
    return width;
}

void drawTime(QPainter& painter, const QRectF& box, const QString& text, const QFont& font, const QColor& color) {
    const QFontMetricsF metrics(font);
    const double digit = digitAdvance(metrics);
    // Centres the whole string horizontally. The baseline puts the text's middle on the box
    // centre, because the glyphs span from baseline−ascent to baseline+descent.
    double x = box.center().x() - timeWidth(metrics, text) / 2;
    const double baseline = box.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    painter.save();
    // Clipping keeps a time that is still too large for its box from spilling into the
    // neighbouring cells.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(color);
    for (QChar c : text) {
        const double advance = metrics.horizontalAdvance(c);
        const double slot = c.isDigit() ? digit : advance;
        // Centres each glyph in its slot. For example, a '1' 6 px wide in a 10 px slot is drawn 2
        // px in.
        painter.drawText(QPointF(x + (slot - advance) / 2, baseline), QString(c));
        x += slot;
    }
    painter.restore();
}

// One line, shrunk down to 70 % before it is cut with an ellipsis.
void drawTitle(QPainter& painter, const QRectF& rect, const QString& title, QFont font) {
    const double full = font.pixelSize();
    const double width = QFontMetricsF(font).horizontalAdvance(title);
    // The width > 0 test keeps an empty title from dividing by zero.
    if (width > rect.width() && width > 0) {
        // Example: a 12 px title 200 wide in a 150 wide rect scales by 0.75 to 9 px. In a 100 wide
        // rect it stops at 0.7, becomes floor(8.4) = 8 px, and is then elided.
        const double scale = std::max(kMinTitleScale, rect.width() / width);
        font.setPixelSize(std::max(1, int(std::floor(full * scale))));
    }
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine,
                     metrics.elidedText(title, Qt::ElideRight, rect.width()));
}

// A small alarm clock: round body, two bells and the hands.
void drawAlarmSymbol(QPainter& painter, const QRectF& square, const QColor& color) {
    const double s = square.width();
    // Shifts the body down by 6 % of the square to leave room for the bells above it.
    const QPointF c = square.center() + QPointF(0, s * 0.06);
    const double r = s * 0.36;
    QPen pen(color, std::max(1.0, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(c, r, r);
    painter.drawLine(c, c + QPointF(0, -r * 0.6));
    painter.drawLine(c, c + QPointF(r * 0.45, 0));
    const QRectF bell(-s * 0.2, -s * 0.2, s * 0.4, s * 0.4);
    // drawArc takes angles in sixteenths of a degree. Each bell is a half circle tilted outward:
    // the left one starts at 45°, the right one at −45°.
    painter.drawArc(bell.translated(c + QPointF(-r * 0.95, -r * 0.95)), 45 * 16, 180 * 16);
    painter.drawArc(bell.translated(c + QPointF(r * 0.95, -r * 0.95)), -45 * 16, 180 * 16);
    painter.restore();
}

QTimeZone zoneOf(const QString& timeZoneID, const TimeZoneProvider& zones) {
    QTimeZone zone = zoneForIdentifier(timeZoneID);
    return zone.isValid() ? zone : zones.current();
}

}  // namespace

WidgetGrid widgetGrid(WidgetFamily family, int clockCount, bool digital) {
    // A negative clock count is treated as none.
    const int n = std::max(0, clockCount);
    WidgetGrid grid;
    switch (family) {
        case WidgetFamily::systemSmall:
            grid.shown = std::min(n, 1);
            grid.columns = 1;
            break;
        case WidgetFamily::systemMedium:
            grid.shown = std::min(n, 4);
            // Medium shows up to four clocks. Digital times take at most two columns, while analog
            // dials may sit four abreast.
            grid.columns = std::min(grid.shown, digital ? 2 : 4);
            break;
        case WidgetFamily::systemLarge:
        case WidgetFamily::systemExtraLarge:
            grid.shown = std::min(n, family == WidgetFamily::systemLarge ? 9 : 12);
            // Example: 1 clock uses 1 column, 3 or 4 use 2 columns, and 5 to 12 use 3 columns.
            grid.columns = grid.shown < 2 ? 1 : grid.shown <= 4 ? 2 : 3;
            break;
    }
    // When no clock is shown the switch leaves 0 columns; raising it to 1 keeps the row division
    // below from dividing by zero.
    grid.columns = std::max(1, grid.columns);
    // Rounds up. Five clocks in 3 columns give (5+2)/3 = 2 rows; zero clocks give 0 rows.
    grid.rows = (grid.shown + grid.columns - 1) / grid.columns;
    return grid;
}

QFont clockFont(const QString& stored, double pixelSize, const QStringList& installedFamilies) {
    // The program's default is the desktop's sans-serif by name; it is drawn
    // in the family that stands for here, as in the program's own windows.
    const QString family = fontFamilyToDraw(
        stored, [&installedFamilies](const QString& name) { return installedFamilies.contains(name); });
    // Stays on the application font unless the resolved family is actually in the installed list.
    QFont font = QGuiApplication::font();
    if (!family.isEmpty() && installedFamilies.contains(family)) font = QFont(family);
    font.setPixelSize(std::max(1, int(std::floor(pixelSize))));
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor digitalTextColor(std::optional<RGB> face, const ThemeColors& theme) {
    if (!face) return theme.foreground.toQColor();
    const RGB white{255, 255, 255};
    const RGB black{0, 0, 0};
    // Picks whichever of white or black contrasts more with the face colour; a tie goes to white.
    const bool useWhite = ThemeColors::contrastRatio(white, *face) >= ThemeColors::contrastRatio(black, *face);
    return (useWhite ? white : black).toQColor();
}

QString clockTimeText(qint64 utcMSecs, const QString& timeZoneID, const TimeZoneProvider& zones) {
    const LocalTime local = toLocal(zoneOf(timeZoneID, zones), utcMSecs);
    return QString::asprintf("%02d:%02d", local.hour(), local.minute());
}

QString clockTitleText(const WidgetSnapshot::Clock& clock, const TimeZoneProvider& zones, qint64 atUtcMSecs) {
    // Clock titles stand as stored. The exception is a clock whose zone does not resolve and whose
    // title marks it as the local clock: it is retitled for the provider's current zone at that
    // moment.
    if (zoneForIdentifier(clock.timeZoneID).isValid() || !isLocalClockTitle(clock.title)) return clock.title;
    return localClockTitle(zones.current(), atUtcMSecs);
}

WidgetLayout layoutWidget(WidgetFamily family, const WidgetSnapshot& snapshot, const QRectF& bounds,
                          const QStringList& installedFamilies) {
    WidgetLayout layout;
    layout.grid = widgetGrid(family, int(snapshot.clocks.size()), snapshot.digital);
    // With more than one clock, the title drops from 12 to 10 px and the time base from 44 to 30
    // px.
    layout.compact = layout.grid.shown > 1;
    layout.titleFont = systemFont(layout.compact ? 10 : 12, QFont::DemiBold);
    layout.alarmFont = systemFont(kAlarmFontPixels, QFont::Normal);

    const QRectF content = bounds.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    const int columns = layout.grid.columns;
    const int rows = layout.grid.rows;
    // The small family never gets an alarm line.
    const bool alarm = family != WidgetFamily::systemSmall && snapshot.nextAlarm.has_value();
    const double alarmHeight = alarm ? QFontMetricsF(layout.alarmFont).height() : 0;
    // The spacing is only needed when there is both a grid and an alarm line below it.
    const double gap = alarm && rows > 0 ? kStackSpacing : 0;
    const double titleHeight = QFontMetricsF(layout.titleFont).height();
    // Example: 300 px of content in 2 columns gives (300 − 8) / 2 = 146 px per cell.
    const double cellWidth = std::max(0.0, (content.width() - (columns - 1) * kColumnSpacing) / columns);
    const double gridSpace = std::max(0.0, content.height() - alarmHeight - gap);
    const double rowSpace = rows > 0 ? std::max(0.0, (gridSpace - (rows - 1) * kRowSpacing) / rows) : 0;

    double rowHeight = rowSpace;
    double timeBoxHeight = 0;
    const double basePixels = layout.compact ? 30 : 44;
    layout.timeFont = clockFont(snapshot.fontFamily, basePixels, installedFamilies);
    // The digital time shrinks so that "00:00" fits both the cell's width and the row's height
    // left after the title. Example: 150 px of text in 134 px of space gives a scale of about
    // 0.893, which is then clamped to [0.4, 1].
    if (snapshot.digital && rows > 0) {
        const QFontMetricsF full(layout.timeFont);
        double scale = 1.0;
        const double width = timeWidth(full, u"00:00");
        const double textSpace = cellWidth - 2 * kTimePaddingX;
        if (width > textSpace && width > 0) scale = textSpace / width;
        const double heightSpace = rowSpace - titleHeight - kCellSpacing - 2 * kTimePaddingY;
        if (full.height() > heightSpace && full.height() > 0) scale = std::min(scale, heightSpace / full.height());
        scale = std::clamp(scale, kMinTimeScale, 1.0);
        layout.timeScale = scale;
        // The font is rebuilt at the scaled size, never below the floor. Example: 44 px at scale
        // 0.893 gives floor(39.3) = 39 px.
        layout.timeFont = clockFont(snapshot.fontFamily, std::max(std::ceil(basePixels * kMinTimeScale),
                                                                  std::floor(basePixels * scale)),
                                    installedFamilies);
        timeBoxHeight = QFontMetricsF(layout.timeFont).height() + 2 * kTimePaddingY;
        // Digital rows are only as tall as the time box plus the title, not the whole row space;
        // the stack is centred below.
        rowHeight = timeBoxHeight + kCellSpacing + titleHeight;
    }
    const double gridHeight = rows > 0 ? rows * rowHeight + (rows - 1) * kRowSpacing : 0;
    // Dials fill the space; digital times keep their height and the whole
    // stack sits in the middle.
    const double stackHeight = gridHeight + gap + alarmHeight;
    // Centres the grid and alarm stack vertically. A stack taller than the content starts at the
    // content's top instead of above it.
    const double top = content.top() + std::max(0.0, (content.height() - stackHeight) / 2);

    layout.cells.reserve(std::size_t(rows * columns));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            WidgetCell cell;
            const int index = r * columns + c;
            // Slots past the shown clocks, such as the empty end of a last row, get −1.
            // paintWidget skips those cells.
            cell.clock = index < layout.grid.shown ? index : -1;
            cell.rect = QRectF(content.left() + c * (cellWidth + kColumnSpacing), top + r * (rowHeight + kRowSpacing),
                               cellWidth, rowHeight);
            if (snapshot.digital) {
                cell.face = QRectF(cell.rect.left(), cell.rect.top(), cellWidth, timeBoxHeight);
                cell.title = QRectF(cell.rect.left(), cell.face.bottom() + kCellSpacing, cellWidth, titleHeight);
            } else {
                // The dial is the largest square that fits beside the title. The dial and title
                // together are centred in the row.
                const double side = std::max(0.0, std::min(cellWidth, rowHeight - titleHeight - kCellSpacing));
                const double y = cell.rect.top() + (rowHeight - (side + kCellSpacing + titleHeight)) / 2;
                cell.face = QRectF(cell.rect.center().x() - side / 2, y, side, side);
                cell.title = QRectF(cell.rect.left(), y + side + kCellSpacing, cellWidth, titleHeight);
            }
            layout.cells.push_back(cell);
        }
    }
    // The alarm line sits directly under the grid, across the full content width.
    if (alarm) layout.alarmLine = QRectF(content.left(), top + gridHeight + gap, content.width(), alarmHeight);
    return layout;
}

void paintWidget(QPainter& painter, const QRectF& bounds, WidgetFamily family, const ClockEntryW& entry,
                 const TimeZoneProvider& zones) {
    // Without a snapshot, the sample snapshot is painted instead.
    const WidgetSnapshot& snapshot = entry.snapshot ? *entry.snapshot : *sampleSnapshot();
    const ThemeColors& theme = snapshot.theme;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(bounds, theme.background.toQColor());

    // Asked on every paint, so a font installed while the widget runs is
    // picked up at the next minute; a digital snapshot is the only user.
    const QStringList families = snapshot.digital ? QFontDatabase::families() : QStringList();
    const WidgetLayout layout = layoutWidget(family, snapshot, bounds, families);
    const QColor foreground = theme.foreground.toQColor();

    for (const WidgetCell& cell : layout.cells) {
        if (cell.clock < 0) continue;
        // Every non-negative clock index is below grid.shown, and grid.shown never exceeds the
        // number of clocks.
        const WidgetSnapshot::Clock& clock = snapshot.clocks[std::size_t(cell.clock)];
        const std::optional<RGB> face = clock.face ? RGB::fromHex(*clock.face) : std::nullopt;
        if (snapshot.digital) {
            // A clock without a face colour gets no box, and its time takes the theme's foreground
            // colour.
            if (face) {
                QPainterPath box;
                box.addRoundedRect(cell.face, kTimeCornerRadius, kTimeCornerRadius);
                painter.fillPath(box, face->toQColor());
            }
            drawTime(painter, cell.face.adjusted(kTimePaddingX, kTimePaddingY, -kTimePaddingX, -kTimePaddingY),
                     clockTimeText(entry.date, clock.timeZoneID, zones), layout.timeFont,
                     digitalTextColor(face, theme));
        } else {
            AnalogClock dial;
            dial.time = DialTime::at(entry.date, zoneOf(clock.timeZoneID, zones));
            // The widget's dials show hours and minutes only, with no second hand or smooth sweep.
            dial.smoothSeconds = false;
            dial.style = clock.dial;
            dial.theme = theme;
            dial.faceRGB = face;
            dial.showSeconds = false;
            dial.paint(painter, cell.face);
        }
        painter.setPen(foreground);
        drawTitle(painter, cell.title, clockTitleText(clock, zones, entry.date), layout.titleFont);
    }

    if (layout.alarmLine && snapshot.nextAlarm) {
        const QRectF line = *layout.alarmLine;
        const QFontMetricsF metrics(layout.alarmFont);
        // The symbol is a square as tall as the font's ascent. The text is elided to leave room
        // for the symbol and a 3 px gap.
        const double symbol = metrics.ascent();
        const double space = 3;
        const QString text = metrics.elidedText(*snapshot.nextAlarm, Qt::ElideRight,
                                                std::max(0.0, line.width() - symbol - space));
        const double width = symbol + space + metrics.horizontalAdvance(text);
        // The symbol and text are centred together as one group on the line.
        const double left = line.center().x() - width / 2;
        const QColor accent = theme.accent.toQColor();
        drawAlarmSymbol(painter, QRectF(left, line.center().y() - symbol / 2, symbol, symbol), accent);
        painter.setFont(layout.alarmFont);
        painter.setPen(accent);
        painter.drawText(QRectF(left + symbol + space, line.top(), width - symbol - space, line.height()),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    }
    painter.restore();
}

}  // namespace corvane
