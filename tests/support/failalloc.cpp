// The replaced operators new that let tests make allocations fail.
#include "support/failalloc.h"

#include <cstdlib>
#include <new>

// Replaces the global plain and nothrow operators new with malloc-based ones that fail on demand,
// through a flag for the plain form and a countdown for the nothrow form.
int gNothrowGranted = -1;
int gNothrowCalls = 0;
int gNothrowFailures = 0;
bool gThrowingFails = false;

void* operator new(std::size_t size) {
  if (gThrowingFails) throw std::bad_alloc();
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  ++gNothrowCalls;
  if (gNothrowGranted == 0) {
    ++gNothrowFailures;
    return nullptr;
  }
  if (gNothrowGranted > 0) --gNothrowGranted;
  try {
    // Since this goes through the plain form, gThrowingFails makes it return null too, without
    // counting in gNothrowFailures.
    return ::operator new(size);
  } catch (...) {
    return nullptr;
  }
}
