#pragma once

// What the widget host keeps for itself, like the frame a desktop keeps for a
// widget: the size family, the window position and whether the widget starts
// at log-in. Stored in its own file under the config folder; Corvane's
// settings are none of its business.

#include "widget/WidgetFamily.h"

#include <QPoint>
#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace corvane {

class DesktopEntry;

// The widget's description, as its launcher and autostart entries give it.
QString widgetDescription();

struct HostState {
    WidgetFamily family = WidgetFamily::systemMedium;
    std::optional<QPoint> position;  // absent until the widget was placed
    bool autostart = false;

    friend bool operator==(const HostState&, const HostState&) = default;
};

class HostSettings {
public:
    // `configFolder` is $XDG_CONFIG_HOME (or its stand-in in tests);
    // `program` the executable the autostart entry starts; `session` the
    // environment the desktop starts it with (its search path and home).
    HostSettings(QString configFolder, QString program,
                 QProcessEnvironment session = QProcessEnvironment::systemEnvironment());

    QString settingsFile() const;
    QString autostartFile() const;

    // Whatever the file holds, the result is usable: unknown or broken
    // values fall back to the defaults. The autostart choice is
    // autostartEnabled(), so turning the entry off in the desktop's session
    // settings (Hidden=true, X-GNOME-Autostart-enabled=false) counts too.
    HostState load() const;
    // False when the file could not be written, with the cause in `reason`.
    [[nodiscard]] bool save(const HostState& state, QString* reason = nullptr) const;

    // Whether the autostart entry would start this widget at log-in: it
    // is not switched off and its Exec, read as the desktop runs it, starts
    // this very program file: by its path, through "env" or "sh -c", or by
    // a name the search path it gets leads to this file. An empty entry,
    // one without Exec or one that starts something else (or nothing) does
    // not. Where this program lies is not known (a bare `program`), its
    // name alone tells.
    bool autostartEnabled() const;

    // Switches the autostart entry on (creating it when there is none) or
    // off (Hidden=true); false (and nothing changed) when that failed, with
    // the cause in `reason`. Every key and line of an entry already there
    // stays, but the switches that turned it off on switching on and an
    // Exec that would not start this widget; a key a launcher needs (Type,
    // Name, Exec) is added where it is missing. A link under the entry's
    // name is replaced by a whole entry of ours, never written through.
    [[nodiscard]] bool setAutostart(bool on, QString* reason = nullptr) const;

    // The Exec value that starts `program` with no arguments.
    static QString desktopExec(const QString& program);

private:
    bool startsWidget(const DesktopEntry& entry) const;

    QString config_;
    QString program_;
    QProcessEnvironment session_;
};

}  // namespace corvane
