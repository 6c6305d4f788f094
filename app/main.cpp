// Pelorim: the program entry. The model exists already (it is created with
// the program); the main window comes next, then the event loop. A file named
// on the command line is loaded once the window is up.
#include "app/Unit1.h"

#include <QApplication>
#include <QFile>

#include <csignal>

int main(int argc, char** argv) {
  // A file-size limit or a pipe whose reader went away makes a save fail
  // with its error, shown to the user; these signals would instead end the
  // program half-way through it.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  QApplication app(argc, argv);
  // Read from /proc/self/exe: the program folder is where the file really is.
  TForm1 Form1(QCoreApplication::applicationFilePath().toStdString());
  // "pelorim FILE.md3", as a file manager opens a model with the program.
  if (const QStringList args = QCoreApplication::arguments(); args.size() > 1) Form1.OpenAtStart(QFile::encodeName(args[1]).toStdString());
  Form1.show();
  return app.exec();
}
