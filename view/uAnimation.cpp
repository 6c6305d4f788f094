#include "view/uAnimation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

TAnimationReset ResetAnimation(const THeader& model, int32_t& currentFrame) {
  currentFrame = 0;
  TAnimationReset reset;
  reset.Playable = model.NumFrames > 1;
  reset.Maximum = model.NumFrames > 0 ? static_cast<int32_t>(model.NumFrames - 1) : 0;
  return reset;
}

int32_t ReadRate(const std::string& text) {
  // An optional sign and decimal digits, the whole text, within 32 bits.
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  int32_t value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (first == last || error != std::errc() || end != last)
    throw std::runtime_error("'" + text + "' is not a valid integer value");
  return value;
}

int64_t FrameInterval(int32_t rate) {
  // A rate of 0 makes the quotient infinite, which the timer takes as 0.
  if (rate == 0) return 0;
  // |1000 / rate| is at most 1000 here, so the conversion is always defined.
  return static_cast<int64_t>(std::nearbyint(1000.0L / rate));
}

int64_t RateTextInterval(const std::string& text) { return FrameInterval(ReadRate(text)); }

bool CurrentFrameChange(int32_t& currentFrame, int32_t position, bool play) {
  // During playback the bar only shows the frame.
  if (play) return false;
  currentFrame = position;
  return true;
}

bool TimerTick(int32_t& currentFrame, int32_t startPosition, int32_t endPosition, bool play, bool loop) {
  if (!play) return false;
  if (currentFrame < endPosition) {
    ++currentFrame;
  } else if (loop) {
    currentFrame = startPosition;
  }
  return true;
}

TFramePose PlaybackPose(int32_t currentFrame, int32_t startPosition, int32_t endPosition, bool loop,
                        double millisecondsSinceTick, int64_t interval) {
  TFramePose pose{currentFrame, currentFrame, 0};
  TimerTick(pose.NextFrame, startPosition, endPosition, true, loop);
  if (interval <= 0 || pose.NextFrame == currentFrame || !(millisecondsSinceTick > 0)) return pose;
  pose.Fraction = static_cast<float>(std::min(1.0, millisecondsSinceTick / static_cast<double>(interval)));
  return pose;
}

TFrameTimer::TFrameTimer(std::function<void()> onTimer) {
  QObject::connect(&FTimer, &QTimer::timeout, std::move(onTimer));
  Apply();
}

void TFrameTimer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Apply();
}

void TFrameTimer::SetInterval(int64_t milliseconds) {
  FInterval = milliseconds;
  Apply();
}

void TFrameTimer::Apply() {
  // A negative interval stands for the huge unsigned one it would be, which
  // never elapses; intervals beyond what the toolkit takes never elapse either.
  if (FEnabled && FInterval > 0 && FInterval <= std::numeric_limits<int>::max()) {
    FTimer.start(static_cast<int>(FInterval));
  } else {
    FTimer.stop();
  }
}
