/*
 * Each timer owns a message-only window whose user data points back to the object, and WM_TIMER
 * arriving there runs the tick handler. enabled_ holds what the caller asked for, running_ whether
 * a system timer is set; they differ after a refusal. Ticks need a message loop on the thread that
 * constructed the timer.
 */
#include "interval_timer.h"

#include <stdexcept>
#include <utility>

#include "application.h"

namespace {

constexpr wchar_t kWindowClass[] = L"QuarvellIntervalTimer";
// Timer ids are counted per window, so all instances can share this one.
constexpr UINT_PTR kTimerId = 1;

}  // namespace

IntervalTimer::IntervalTimer(std::chrono::milliseconds interval, std::function<void()> onTick)
    : interval_(interval), onTick_(std::move(onTick)) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);  // fails harmlessly once registered
  window_ = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            windowClass.hInstance, nullptr);
  // Messages sent during creation find a null pointer and get default handling.
  if (window_ != nullptr)
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

IntervalTimer::~IntervalTimer() {
  if (running_) KillTimer(window_, kTimerId);
  if (window_ != nullptr) DestroyWindow(window_);
}

void IntervalTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  // Set before the attempt: after a throw, enabling again returns at once, so a retry must disable
  // first.
  enabled_ = enabled;
  if (!enabled) {
    if (running_) KillTimer(window_, kTimerId);
    running_ = false;
    return;
  }
  const auto milliseconds = static_cast<UINT>(interval_.count());
  // Without its window the timer cannot run either.
  running_ = window_ != nullptr && SetTimer(window_, kTimerId, milliseconds, nullptr) != 0;
  if (!running_) throw std::runtime_error("Not enough timers available");
}

LRESULT CALLBACK IntervalTimer::WindowProc(HWND window, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  auto* timer = reinterpret_cast<IntervalTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_TIMER && wParam == kTimerId && timer != nullptr) {
    // Ticks repeat until SetEnabled(false), which the handler itself may call.
    Application::RunHandler(timer->onTick_);
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
