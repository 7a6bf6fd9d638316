#pragma once

namespace quarvell::testing {

// While on, allocations of the image's size through operator new fail on
// this thread with std::bad_alloc, as under a memory limit, but steadily and
// without limiting the test's own memory. Replacing operator new is the one
// way to reach the engine's allocations from outside, hence a test program
// of its own that links this.
void FailLargeAllocations(bool on);

// From the given count of allocations on this thread on, every allocation
// fails with std::bad_alloc, whatever its size; a negative count ends that.
// Returns whether one failed since the last call.
bool FailAllocationsAfter(long count);

}  // namespace quarvell::testing
