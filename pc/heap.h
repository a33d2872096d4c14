// The machine's free memory as the programs see it: every allocation a program makes asks here first,
// so that running out of memory is one well-defined event that tests can bring about.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class Heap {
 public:
  // True when a block of `bytes` may be allocated; false when memory has run out.
  bool allocate(std::size_t bytes);

  // Makes the n-th allocation from now on (1 = the next one) fail; with `and_every_later`, memory stays
  // exhausted from then on, as it does on a real machine.
  void fail_allocation(std::size_t nth, bool and_every_later = false);
  std::size_t allocations() const { return allocations_; }

 private:
  std::size_t allocations_ = 0;
  std::size_t fail_at_ = 0;
  bool exhausted_after_ = false;
};

}  // namespace pc
