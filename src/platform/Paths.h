#pragma once

#include <QString>

namespace corvane {

// Where the program keeps its files. Tests build their own instance over a
// temporary folder; nothing reads the environment behind its back.
struct AppPaths {
    QString dataFolder;    // settings.json and the media folder
    QString sharedFolder;  // widget.json, read by the desktop widget

    // $XDG_DATA_HOME/Corvane and $XDG_DATA_HOME/<group identifier>.
    static AppPaths fromEnvironment();
    // Both folders below one root, for tests.
    static AppPaths under(const QString& root);
};

// The user's base folders. A value that is unset, empty or relative is
// ignored, as the base-directory rule asks: a relative one would put the
// files below whatever folder the program was started from.
QString dataHome();    // $XDG_DATA_HOME, else ~/.local/share
QString configHome();  // $XDG_CONFIG_HOME, else ~/.config
QString runtimeDir();  // $XDG_RUNTIME_DIR, else empty (there is no default)

// The identifier of the folder that the program and its widget share.
inline constexpr const char* kSharedGroupIdentifier = "Q7RM2ZX5KD.de.velmor.corvane";

// The name the desktop knows the program by: its desktop file's, without
// ".desktop", and its icon's.
inline constexpr const char* kDesktopFileId = "de.velmor.corvane";

}  // namespace corvane
