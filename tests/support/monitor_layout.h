// Monitors of the test's choosing, put on this test program's monitor calls
// while a layout lives: MonitorFromWindow, MonitorFromPoint and
// GetMonitorInfoW answer as a system with these monitors would (the first
// one primary), where Xvfb has a single screen. The program's code is
// linked into the test program, so its calls meet the layout too.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

namespace tavrin::test {

struct Fake_Monitor {
  RECT monitor;
  RECT work;  // the monitor less the task bar
};

class Monitor_Layout {
 public:
  explicit Monitor_Layout(std::vector<Fake_Monitor> monitors);
  ~Monitor_Layout();
  Monitor_Layout(const Monitor_Layout&) = delete;
  Monitor_Layout& operator=(const Monitor_Layout&) = delete;
  // False when a monitor call of the program could not be reached.
  bool Active() const;
  // How many times the program asked for a monitor's information.
  int Info_Asked() const;

 private:
  struct Hooks;
  std::unique_ptr<Hooks> hooks_;
};

}  // namespace tavrin::test
