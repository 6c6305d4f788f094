#pragma once
// The program's top-level error display and its busy cursor.
//
// Every command of the window runs inside RunGuarded: an error a command lets
// through (a file that cannot be opened, an archive error, a rate that is not
// an integer, an image that is not valid) is shown in a message box with the
// error's text, and the program goes on with its event loop. No exception ever
// unwinds through the toolkit's own frames.

#include <QMetaObject>
#include <QObject>

#include <functional>

class QWidget;

// Runs command; a std::exception it raises is shown in a message box over
// parent (modal, captioned with the program's name). Busy cursors taken with
// TBusyCursor inside the command are restored before the box appears, as the
// error unwinds through them.
void RunGuarded(QWidget* parent, const std::function<void()>& command);

// Connects sender's signal to a handler that runs inside RunGuarded, with
// parent as the owner of the error box and of the connection.
template <class Sender, class Signal, class Handler>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, QWidget* parent, Handler handler) {
  return QObject::connect(sender, signal, parent, [parent, handler] { RunGuarded(parent, handler); });
}

// The busy cursor for as long as the object lives; every way out of a command
// restores the previous cursor.
class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
