#include "busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace binx::ui {

BusyCursor::BusyCursor() { QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

BusyCursor::~BusyCursor() { QGuiApplication::restoreOverrideCursor(); }

}  // namespace binx::ui
