// The machine's clock until the program needs what its host shows it on (the user's terminal, a
// window): real time, the timer run at every wait, and nothing opened or sent, so that a program that
// only prints text runs in a pipe. The display is taken at the first wait after the program used it (a
// cell written, a mode set), at its first key wait, or when the host asks (at the program's end); from
// then on the clock that taking it gave runs the machine, on the same time line.
#pragma once

#include <chrono>
#include <functional>

#include "pc/clock.h"
#include "pc/machine.h"

namespace host {

class DisplayOnDemand final : public pc::Clock {
 public:
  // Why the display is wanted: a host whose keys go elsewhere may refuse a key wait instead.
  enum class Need { display, keys };
  // Opens the display and returns the clock that runs the machine from then on, its time counted from
  // `epoch`; where it cannot, says why and throws the pc::PowerOff that ends the run.
  using Take = std::function<pc::Clock&(Need need, std::chrono::steady_clock::time_point epoch)>;

  explicit DisplayOnDemand(Take take) : take_(std::move(take)) {}

  // The machine whose display and timer this clock watches; before the program runs.
  void watch(pc::Machine& machine) { machine_ = &machine; }

  pc::Nanos now() override;
  void wait_until(pc::Nanos t) override;
  void wait_for_key() override;

  // The display's clock, taken now if it was not yet.
  pc::Clock& take(Need need = Need::display);
  bool taken() const { return taken_ != nullptr; }

 private:
  Take take_;
  std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
  pc::Machine* machine_ = nullptr;
  pc::Clock* taken_ = nullptr;
};

}  // namespace host
