// Pelorim: the program entry. The model exists already (it is created with
// the program); the main window comes next, then the event loop.
#include "app/Unit1.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Read from /proc/self/exe: the program folder is where the file really is.
  TForm1 Form1(QCoreApplication::applicationFilePath().toStdString());
  Form1.show();
  return app.exec();
}
