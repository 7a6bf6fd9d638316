#pragma once

#include <windows.h>

#include <chrono>
#include <functional>

// A repeating timer switched by its Enabled state, ticking on a hidden window
// of its own, so that whichever message loop runs (a dialog's too) delivers
// the tick. Enabling it while it is enabled keeps the running interval.
class IntervalTimer {
 public:
  IntervalTimer(std::chrono::milliseconds interval, std::function<void()> onTick);
  ~IntervalTimer();
  IntervalTimer(const IntervalTimer&) = delete;
  IntervalTimer& operator=(const IntervalTimer&) = delete;

  bool Enabled() const { return enabled_; }
  // Raises "Not enough timers available" when the system refuses the timer;
  // the timer then counts as enabled without running.
  void SetEnabled(bool enabled);

  // The hidden window that the system timer posts its ticks to.
  HWND Window() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  std::chrono::milliseconds interval_;
  std::function<void()> onTick_;
  HWND window_;
  bool enabled_ = false;
  bool running_ = false;  // a system timer is set
};
