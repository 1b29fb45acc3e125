#pragma once

// A desktop entry (the autostart file of the widget) as the lines it holds,
// read without ever blocking on something that is no file, and edited so
// that every line the desktop or the user added stays where it stood.

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace corvane {

class DesktopEntry {
public:
    // What an edit does to the "[Desktop Entry]" group.
    struct Edit {
        QList<std::pair<QString, QString>> set;  // in this order where they are new
        // Only where the group has no such key: what the user wrote stays.
        QList<std::pair<QString, QString>> add;
        // The switches that turn it off go, in a second group of the entry's
        // name too (startsProgram() reads that one as well): Hidden=true is
        // dropped, X-GNOME-Autostart-enabled=false turns true in its place.
        bool switchOn = false;
    };

    // What is under `path` now.
    static DesktopEntry read(const QString& path);

    // The entry's lines (without the empty one after the last line break);
    // absent when there is none that could be read.
    const std::optional<QStringList>& lines() const { return lines_; }
    // Nothing under the name (or a link that leads nowhere).
    bool missing() const { return missing_; }
    // The name itself is a symbolic link: what it leads to is someone
    // else's file (a launcher in /usr/share, say), never ours to edit.
    bool isLink() const { return isLink_; }
    // Nothing there that an edit could lose: no entry, a link, or something
    // that is no file (a pipe, a device) or far too large to be one. Any
    // other failure to read it (no permission, a broken disk) is no licence
    // to replace it.
    bool replaceable() const { return missing_ || isLink_ || notAFile_; }
    // Why it could not be read (an errno), when it could not.
    int error() const { return error_; }

    // Whether a desktop would start it: no switch in its group (nor in a
    // later group of that name) turns it off.
    bool startsProgram() const;
    bool hasEntryGroup() const;
    // The value of `key` in the entry's group, its string escapes undone;
    // absent when the group has no such key. Only the first group of the
    // name counts, as a launcher reads it, and there the last line of a key.
    std::optional<QString> value(const QString& key) const;

    // Hidden=true and X-GNOME-Autostart-enabled=false.
    static bool isSwitchedOff(const QString& key, const QString& value);

    // `lines` with `edit` applied to the entry's group, every other line
    // where it stood: comments, blank lines, the keys and groups the desktop
    // or the user added. A key that is set keeps its place; a new one goes
    // after the group's last line; a missing group goes first, after the
    // comments at the top.
    static QString edited(const QStringList& lines, const Edit& edit);

private:
    std::optional<QStringList> lines_;
    bool missing_ = false;
    bool isLink_ = false;
    bool notAFile_ = false;
    int error_ = 0;
};

}  // namespace corvane
