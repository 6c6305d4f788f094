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

TBusyCursor::TBusyCursor() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
}

TBusyCursor::~TBusyCursor() {
  QApplication::restoreOverrideCursor();
}
