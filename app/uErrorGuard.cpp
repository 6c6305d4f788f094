/*
 * Turns failures into modal message boxes: a command's exception is shown and the program carries
 * on, while an OpenGL failure is shown and then queues the end of the event loop.
 */
#include "app/uErrorGuard.h"

#include <QApplication>
#include <QMessageBox>

#include <exception>

void RunGuarded(QWidget* parent, const std::function<void()>& command) {
  try {
    command();
  } catch (const std::exception& error) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Pelorim"), QString::fromStdString(error.what()),
                    QMessageBox::Ok, parent);
    box.exec();
  }
}

void RequestProgramEnd() {
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TGLErrorBox::ReportGLError(const std::string& message) {
  if (FShowing) return;
  FShowing = true;
  QMessageBox box(QMessageBox::Critical, QStringLiteral("OpenGL Error"), QString::fromStdString(message),
                  QMessageBox::Ok, FOwner);
  box.exec();
  FShowing = false;
  RequestProgramEnd();
}

TBusyCursor::TBusyCursor() {
  // Qt keeps override cursors on a stack, so nested objects each undo just their own push.
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
  QApplication::restoreOverrideCursor();
}
