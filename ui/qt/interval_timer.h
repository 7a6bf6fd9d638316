#pragma once

#include <QObject>
#include <chrono>

class QTimerEvent;

// A repeating timer switched by its Enabled state, which never ticks before
// its interval has passed. Unlike QTimer::start, enabling it while it is
// enabled keeps the running interval.
class IntervalTimer : public QObject {
  Q_OBJECT

 public:
  explicit IntervalTimer(std::chrono::milliseconds interval);

  bool Enabled() const { return enabled_; }
  // Raises "Not enough timers available" when the system refuses the timer;
  // the timer then counts as enabled without running.
  void SetEnabled(bool enabled);

 signals:
  void Tick();

 protected:
  void timerEvent(QTimerEvent* event) override;

 private:
  std::chrono::milliseconds interval_;
  bool enabled_ = false;
  int timerId_ = 0;  // 0 while no system timer runs
};
