// The replaced nothrow operator new that lets tests make allocations fail.
#include "support/failalloc.h"

#include <new>

int gNothrowGranted = -1;
int gNothrowCalls = 0;
int gNothrowFailures = 0;

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gNothrowCalls;
  if (gNothrowGranted == 0) {
    ++gNothrowFailures;
    return nullptr;
  }
  if (gNothrowGranted > 0) --gNothrowGranted;
  try {
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
