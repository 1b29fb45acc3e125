#pragma once

// What the widget host keeps for itself, like the frame a desktop keeps for a
// widget: the size family, the window position and whether the widget starts
// at log-in. Stored in its own file under the config folder; Corvane's
// settings are none of its business.

#include "widget/WidgetFamily.h"

#include <QPoint>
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
    // `program` the executable the autostart entry starts.
    HostSettings(QString configFolder, QString program);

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
    // is not switched off and its Exec starts this program (by its path, or
    // by its name through the search path; "env" with its assignments may
    // come first). An empty entry, one without Exec or one that starts
    // something else does not.
    bool autostartEnabled() const;

    // Switches the autostart entry on (creating it when there is none) or
    // off (Hidden=true); false (and nothing changed) when that failed, with
    // the cause in `reason`. Every line of an entry already there stays but
    // ours, and on switching on the switches that turned it off; an Exec
    // that starts this widget already stays too. A link
    // under the entry's name is replaced by a whole entry of ours, never
    // written through.
    [[nodiscard]] bool setAutostart(bool on, QString* reason = nullptr) const;

    // The Exec value that starts `program` with no arguments.
    static QString desktopExec(const QString& program);

private:
    bool startsWidget(const DesktopEntry& entry) const;

    QString config_;
    QString program_;
};

}  // namespace corvane
