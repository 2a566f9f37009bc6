// Allocation failure on demand for the tests.
//
// Every record of the program comes from the nothrow form of new, and the
// containers from the plain one; the test programs replace both so that a
// test can make allocations fail.
#ifndef CORVANE_TESTS_SUPPORT_FAILALLOC_H
#define CORVANE_TESTS_SUPPORT_FAILALLOC_H

// Nothrow allocations still granted: -1 grants all; n grants n more, and
// every allocation after those fails until the value is set back to -1.
extern int gNothrowGranted;
extern int gNothrowCalls;     // nothrow allocations asked for so far
extern int gNothrowFailures;  // of which failed
// While true, every allocation of the plain form throws std::bad_alloc.
extern bool gThrowingFails;

#endif
