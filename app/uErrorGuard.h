#pragma once
// The program's top-level error display, its "OpenGL Error" box, the end of
// the program, and the busy cursor.
//
// Every command of the window runs inside RunGuarded: an error a command lets
// through (a file that cannot be opened, an archive error, a rate that is not
// an integer, an image that is not valid) is shown in a message box with the
// error's text, and the program goes on with its event loop. No exception ever
// unwinds through the toolkit's own frames.

#include "gfx/uOpenGL.h"

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <string>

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

// Ends the program when its event loop takes this up: a queued
// QCoreApplication::exit(0), not quit(), which would close the window and so
// write the settings that a run ended this way must not write.
void RequestProgramEnd();

// The window's reporter of OpenGL context failures: each shows the "OpenGL
// Error" box over owner and then requests the end of the program. While a
// box is open its loop goes on running the animation timer, whose failed
// draws would each open another box: those show none.
class TGLErrorBox : public IGLErrorReporter {
public:
  explicit TGLErrorBox(QWidget* owner) : FOwner(owner) {}
  void ReportGLError(const std::string& message) override;

private:
  QWidget* FOwner;
  bool FShowing = false;
};

// The busy cursor for as long as the object lives; every way out of a command
// restores the previous cursor.
class TBusyCursor {
public:
  TBusyCursor();
  ~TBusyCursor();
  TBusyCursor(const TBusyCursor&) = delete;
  TBusyCursor& operator=(const TBusyCursor&) = delete;
};
