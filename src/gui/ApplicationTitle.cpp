/*
 * Sets the application name that Qt reports for this program.
 */
#include "gui/ApplicationTitle.hpp"

#include <QCoreApplication>

namespace vx {

void SetApplicationTitle() { QCoreApplication::setApplicationName(QStringLiteral("Vornexa Manager")); }

}  // namespace vx
