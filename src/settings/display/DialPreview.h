#pragma once

#include <QImage>
#include <QTimeZone>
#include <QWidget>
#include <limits>
#include <optional>

#include "dial/DialGeometry.h"
#include "model/Rgb.h"
#include "model/Settings.h"

namespace corvane {

class AppModel;

// The wall time of one clock's zone, whole second by whole second, for the
// live times of the settings. The zone is kept as the clock names it ("" for
// the local time), so that a local clock can ask the model again when the
// system's zone changes.
class ZoneSeconds {
public:
    explicit ZoneSeconds(AppModel& model);

    // Both return whether the zone shown changed; the next `advance` then
    // answers whatever the second.
    bool setZoneID(const QString& timeZoneID);
    bool followSystemZone();
    const QTimeZone& zone() const { return clock_.zone(); }

    // The time at the model's now when its second differs from the one
    // answered last; nothing otherwise, so a fast tick costs one comparison.
    std::optional<DialTime> advance();

private:
    AppModel& model_;
    QString zoneID_ = QStringLiteral("");
    ZoneClock clock_;
    qint64 shownSecond_ = std::numeric_limits<qint64>::min();
};

// A small live dial of the settings (clock rows, design tiles, gallery). It
// follows the model's clock but repaints only when the second it shows
// changes, so a fast tick of the main window costs it one comparison.
class DialPreview : public QWidget {
    Q_OBJECT
public:
    struct Look {
        DialStyle style = DialStyle::classic;
        QImage image;                // own dial image; null means none
        std::optional<RGB> faceRGB;  // the clock's own face colour
        bool backgroundFace = false; // face in the palette's background colour
        bool placeholder = false;    // dashed circle with a photo symbol instead of a dial
        double placeholderSymbol = 18;
        bool badge = false;          // the own-design dot at the lower right

        bool operator==(const Look& other) const {
            return style == other.style && image.cacheKey() == other.image.cacheKey() &&
                   faceRGB == other.faceRGB && backgroundFace == other.backgroundFace &&
                   placeholder == other.placeholder && placeholderSymbol == other.placeholderSymbol &&
                   badge == other.badge;
        }
    };

    DialPreview(AppModel& model, double side, QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return look_; }
    // The clock's zone identifier, "" for the local time.
    void setZoneID(const QString& timeZoneID);
    const QTimeZone& zone() const { return seconds_.zone(); }

    // The wall time drawn at the last paint (or that will be drawn next).
    const DialTime& shownTime() const { return time_; }
    // Paints since creation; tests check that a tick repaints nothing new.
    int paintCount() const { return paints_; }

    QSize sizeHint() const override;
    // Where the own-design dot of a dial `side` across is drawn, its outline
    // included.
    static QRectF badgeArea(double side) { return {side - 10.5, side - 10.5, 10.5, 10.5}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void follow();

    double side_;
    Look look_;
    ZoneSeconds seconds_;
    DialTime time_;
    int paints_ = 0;
};

}  // namespace corvane
