#include "platform/Text.h"

#include <QCoreApplication>

namespace corvane {

QString tr(const char* german) {
    return QCoreApplication::translate("Corvane", german);
}

QString asClause(const QString& reason) {
    QString clause = reason.trimmed();
    // Not an ellipsis: "…" or "..." ends an incomplete thought, which the
    // surrounding sentence does not finish for it.
    if (clause.endsWith(u'.') && !clause.endsWith(QLatin1String(".."))) clause.chop(1);
    return clause;
}

}  // namespace corvane
