#pragma once

// Small lookups the views and settings pages share: the searchable zone
// list, the colour swatches of the design page and the weekday names in the
// order of the user's week. Each list is built once per run.

#include <unicode/locid.h>

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

#include "model/Rgb.h"

namespace corvane {

// The city part of a zone identifier: its last non-empty "/" part (the whole
// identifier when there is none) with "_" as blanks ("America/New_York" →
// "New York").
QString zoneCityName(QStringView zoneID);

// The form in which names are compared and searched: case folded, without
// accents, "-" as a blank ("Nouméa" and "noumea", "Port-au-Prince" and
// "port au prince" are one).
QString searchForm(const QString& text);
// The form in which a typed zone identifier meets the zones' own: the search
// form without "/", "_" and blanks, so "US/Eastern", "us eastern" and
// "USEastern" are one.
QString compactIdentifier(const QString& text);

struct TimeZoneInfo {
    QString id;          // IANA identifier
    QString city;        // last part, "_" as blanks
    QString region;      // first part, empty when there is none
    // Identifier, city, localized generic name, the city in the display
    // language, the other names and the older identifiers, in search form.
    QString searchText;
    // The names a user may know the place by, in search form: the city, the
    // city in the display language, and the city parts of older identifiers
    // of the zone ("Calcutta" for Asia/Kolkata), which clocks stored under
    // them still show.
    QStringList names;
    // The identifiers the zone goes by, its own and its older ones (a TZ
    // value such as "US/Eastern"), as compactIdentifier writes them.
    QStringList identifiers;

    // `olderIdentifiers`: those that link to this zone ("Asia/Calcutta").
    explicit TimeZoneInfo(const QString& identifier, const QStringList& olderIdentifiers = {});

    bool operator==(const TimeZoneInfo& other) const { return id == other.id; }
};

// The system's zones that have a region ("Europe/Berlin"), without "Etc/"
// and "SystemV/", sorted by city the way the display locale sorts; each also
// found under the identifiers that link to it.
const std::vector<TimeZoneInfo>& timeZoneList();
// The same built from any identifier list and its links (link to zone), for
// tests.
std::vector<TimeZoneInfo> makeTimeZoneList(const QList<QByteArray>& identifiers,
                                           const QHash<QString, QString>& links = {});

struct ColorSwatch {
    QString hex;   // "#RRGGBB"
    QString name;  // "Blau, Stufe 3"
};

// hue in degrees, saturation and lightness 0...1.
RGB hslToRGB(double hue, double saturation, double lightness);

// Nine colour groups in eight lightness steps, 72 swatches.
const std::vector<ColorSwatch>& paletteSwatches();

struct WeekdayEntry {
    int weekday = 1;    // 1 = Sunday ... 7 = Saturday
    QString shortName;  // "Mo"
    QString longName;   // "Montag"
};

// Seven entries starting at the locale's first day of the week.
std::vector<WeekdayEntry> weekdaySymbols(const icu::Locale& locale);
// Those of the display locale, built once.
const std::vector<WeekdayEntry>& weekdaySymbols();

}  // namespace corvane
