#include "interval_timer.h"

#include <QTimerEvent>
#include <stdexcept>

IntervalTimer::IntervalTimer(std::chrono::milliseconds interval) : interval_(interval) {}

void IntervalTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  if (!enabled) {
    if (timerId_ != 0) killTimer(timerId_);
    timerId_ = 0;
    return;
  }
  // Precise: a coarse timer moves its tick to a round moment up to 5 % of the
  // interval either side, and the banner is to go no sooner than its interval.
  timerId_ = startTimer(interval_, Qt::PreciseTimer);
  if (timerId_ == 0) throw std::runtime_error("Not enough timers available");
}

void IntervalTimer::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_) {
    emit Tick();
  } else {
    QObject::timerEvent(event);
  }
}
