/*
 * Writes failure messages to Qt's warning log, without quotes around them.
 */
#include "platform/QuitLog.h"

#include <QDebug>

namespace corvane {

void logFailure(const QString& message) { qWarning().noquote() << message; }

void logFailureAtQuit(const QString& message) { qWarning().noquote() << "Beim Beenden:" << message; }

}  // namespace corvane
