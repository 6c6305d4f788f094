#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle("Pelorim v1.00");
  window.resize(808, 665);
  window.show();
  return app.exec();
}
