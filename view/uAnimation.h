#pragma once
// Animation playback: the rules behind the "Animation" group's controls and
// the frame timer. The window owns the controls and calls these from their
// handlers; nothing here knows a widget.

#include "model/uMD3.h"
#include "view/uFramePose.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <string>

// What ResetAnimationControls applies to the controls after a load or a clear.
struct TAnimationReset {
  bool Playable = false;  // more than one frame: group and timer enabled, "Play" ticked
  int32_t Maximum = 0;    // maximum of the three bars: frame count - 1, or 0
};

// CurrentFrame := 0 and the controls' values for model.
TAnimationReset ResetAnimation(const THeader& model, int32_t& currentFrame);

// The rate box's text as a decimal integer. Raises
// std::runtime_error("'<text>' is not a valid integer value") otherwise.
int32_t ReadRate(const std::string& text);

// Timer interval in milliseconds for a rate in frames per second: 1000 / rate
// rounded half to even. 0 (no ticks) for a rate of 0 or of 2000 and more; a
// negative rate gives a negative interval, which never elapses.
int64_t FrameInterval(int32_t rate);

// eFPSChange: the interval for the rate box's text; raises as ReadRate.
int64_t RateTextInterval(const std::string& text);

// tbCurrentFrameChange: with "Play" off the bar's position becomes the current
// frame. Returns whether the frame is to be drawn.
bool CurrentFrameChange(int32_t& currentFrame, int32_t position, bool play);

// TimerFPSTimer: one step between the start and end positions. Returns
// whether the tick draws (exactly when "Play" is ticked).
bool TimerTick(int32_t& currentFrame, int32_t startPosition, int32_t endPosition, bool play, bool loop);

// The moment playback draws while it interpolates: between currentFrame and
// the frame the next tick moves to (TimerTick's rule), by the time since the
// last tick over the interval (0 … 1). Without a positive interval, or when
// the next tick stays on the frame, the frame as stored.
TFramePose PlaybackPose(int32_t currentFrame, int32_t startPosition, int32_t endPosition, bool loop,
                        double millisecondsSinceTick, int64_t interval);

// The animation timer with the toolkit timer's rules: it ticks while it is
// enabled and its interval is positive; an interval of 0 or a negative one
// stops the ticks without disabling it. The interval starts at 1000 ms.
class TFrameTimer {
public:
  explicit TFrameTimer(std::function<void()> onTimer);

  void SetEnabled(bool enabled);
  void SetInterval(int64_t milliseconds);
  bool Enabled() const { return FEnabled; }
  int64_t Interval() const { return FInterval; }
  bool IsTicking() const { return FTimer.isActive(); }

private:
  void Apply();

  QTimer FTimer;
  bool FEnabled = true;
  int64_t FInterval = 1000;
};
