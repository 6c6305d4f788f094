#pragma once
// The shader clock of the View page: seconds that run from a monotonic clock
// while it is running (the page shown, "Animate Shaders" checked) and stand
// still while it is not, going on from where they stood.

#include <chrono>
#include <functional>

class TShaderClock {
public:
  using TNow = std::function<std::chrono::steady_clock::time_point()>;
  // now: the monotonic clock read (the steady clock; tests give their own).
  explicit TShaderClock(TNow now = &std::chrono::steady_clock::now);

  void SetRunning(bool running);
  bool Running() const { return FRunning; }
  double Seconds() const;

private:
  TNow FNow;
  bool FRunning = false;
  double FHeld = 0; // the seconds counted before the current run
  std::chrono::steady_clock::time_point FRunStart;
};
