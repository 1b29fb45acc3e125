#pragma once

// What a desktop entry's Exec line starts in the end, read the way a desktop
// launches it: the line's quoting and escapes and its field codes, then the
// wrappers people put in front of a program ("env" with its options and
// assignments, "sh -c" with one command), and the program found on the
// search path it gets. Nothing is run; the line is hostile input, and a
// huge or garbled one only reads as starting nothing.

#include <QProcessEnvironment>
#include <QString>

#include <optional>

namespace corvane {

// Where and with what a desktop launches an entry.
struct LaunchContext {
    QProcessEnvironment environment;  // the session's
    QString workingFolder;            // the entry's Path=, else the home folder
    // What the field codes %k, %c and %i stand for.
    QString entryFile;
    QString name;
    QString icon;
};

struct LaunchedProgram {
    // As the line names it, past the wrappers ("tickora-widget").
    QString named;
    // The file that runs: a path made absolute, or what the search path
    // finds; none when a bare name is found nowhere on it.
    std::optional<QString> file;
};

// The program the Exec value `exec` (its string escapes already undone)
// starts; none when it starts nothing at all (no program, "env" without
// one, a quote never closed) or does what cannot be told without running it
// (a shell command of more than one command, a substitution).
std::optional<LaunchedProgram> launchedProgram(const QString& exec, const LaunchContext& context);

// Whether `a` and `b` are the same program file: the same path, or two
// names (links) of one file.
bool sameProgramFile(const QString& a, const QString& b);

}  // namespace corvane
