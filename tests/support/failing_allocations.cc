#include "failing_allocations.h"

#include <cstdlib>
#include <new>

// In a source of its own, so that no compiler sees a call of the replaced
// operator new beside its delete and takes the pair for mismatched.

namespace {

thread_local bool failLargeAllocations = false;
thread_local long allocationsBeforeFailing = -1;
thread_local bool failedOne = false;
constexpr std::size_t kLarge = std::size_t{64} << 10;

}  // namespace

void quarvell::testing::FailLargeAllocations(bool on) { failLargeAllocations = on; }

bool quarvell::testing::FailAllocationsAfter(long count) {
  allocationsBeforeFailing = count;
  const bool failed = failedOne;
  failedOne = false;
  return failed;
}

void* operator new(std::size_t size) {
  if (failLargeAllocations && size >= kLarge) throw std::bad_alloc();
  if (allocationsBeforeFailing == 0) {
    failedOne = true;
    throw std::bad_alloc();
  }
  if (allocationsBeforeFailing > 0) --allocationsBeforeFailing;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
