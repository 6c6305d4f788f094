/*
 * Adds up the seconds of finished runs, plus the current run's while it lasts.
 */
#include "view/uShaderClock.h"

TShaderClock::TShaderClock(TNow now) : FNow(std::move(now)) {}

void TShaderClock::SetRunning(bool running) {
  if (running == FRunning) return;
  if (running) {
    FRunStart = FNow();
  } else {
    // Read before FRunning turns false, or this run's seconds would be lost.
    FHeld = Seconds();
  }
  FRunning = running;
}

double TShaderClock::Seconds() const {
  if (!FRunning) return FHeld;
  return FHeld + std::chrono::duration<double>(FNow() - FRunStart).count();
}
