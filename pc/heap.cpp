#include "pc/heap.h"

namespace pc {

bool Heap::allocate(std::size_t bytes) {
  (void)bytes;  // one failure point for every size: the tests choose which allocation runs dry
  ++allocations_;
  if (fail_at_ == 0) return true;
  if (allocations_ == fail_at_) return false;
  return !(exhausted_after_ && allocations_ > fail_at_);
}

void Heap::fail_allocation(std::size_t nth, bool and_every_later) {
  fail_at_ = nth == 0 ? 0 : allocations_ + nth;
  exhausted_after_ = and_every_later;
}

}  // namespace pc
