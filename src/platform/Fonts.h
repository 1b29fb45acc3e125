#pragma once

// The digital time's default typeface on this computer.

#include <QString>

#include <functional>

namespace corvane {

// The settings' default font family: the generic name of the desktop's
// sans-serif. A fixed text, the same on every thread and every computer, so
// that decoding never depends on where it runs and a saved default never
// changes under the user's feet; what it stands for is asked only where a
// window draws it (fontFamilyToDraw).
QString desktopSansName();

// Whether `family` names the desktop's sans-serif rather than one font:
// desktopSansName() or one of fontconfig's other spellings of it ("Sans
// Serif", "sans"), in any case.
bool namesDesktopSans(const QString& family);

// The family fontconfig gives for the generic "sans-serif": a font every
// Linux desktop has, and the one its user chose as sans-serif. Only the GUI
// thread of a GUI application can ask the font database; its answer is kept
// for every thread, and until it is given the generic name stands in.
QString platformDefaultFontFamily();

// The family a window draws for a stored family name: the desktop's
// sans-serif (platformDefaultFontFamily) for a name of it, and for "Helvetica
// Neue" — the default of settings written on another system — when
// `installed` knows no family of that name. Any other name is itself,
// installed or not: a family the user chose is never replaced, and where it
// is missing the caller falls back as it does for every missing family.
// GUI thread only.
QString fontFamilyToDraw(const QString& stored, const std::function<bool(const QString&)>& installed);

}  // namespace corvane
