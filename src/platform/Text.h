#pragma once

#include <QString>

namespace corvane {

// Every user-visible text is looked up with its German wording as the key, so
// the program reads German without any table and a translation can be added
// later without touching the callers. Placeholders are %1, %2, ...
QString tr(const char* german);

// A reason that ends as a sentence of its own ("Die Datei ist leer.") as it
// reads inside another one, in brackets or before a dash: without its final
// full stop, so that "(… leer). Es werden …" has one stop, not two.
QString asClause(const QString& reason);

}  // namespace corvane
