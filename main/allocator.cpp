// The program's operator new and delete: small blocks come from large
// chunks, and a released block waits on a list of its size for the next
// request of that size.
//
// An analysis is thousands of small records (references, tree nodes, parse
// stack items, areas, undo actions) made one at a time and released at the
// end; the general allocator spent more on them than the analysis itself.
// Here a block is a header and its room, handed out from a chunk or taken
// back off its list in a few instructions. Chunks are never given back:
// what was released is used again by requests of the same size. The
// program has one thread. Larger requests go to malloc, with the same
// header. Built into the program alone: the tests keep the library's
// operator new, which some of them replace, and so do the sanitizer builds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A block is a multiple of 16 bytes: an 8-byte header with the block's size
// class, then its room, which starts 16-byte aligned. So a block is as
// large as the chunk malloc would take for the same request.
constexpr std::size_t kGrain = 16;
constexpr std::size_t kHeader = 8;
constexpr std::size_t kLargest = 512;  // larger requests go to malloc
constexpr std::size_t kClasses = (kLargest + kHeader + kGrain - 1) / kGrain;
constexpr std::size_t kChunk = std::size_t(64) << 10;
constexpr std::size_t kFromMalloc = 0;  // the size class of a large block

struct FreeBlock {
  FreeBlock* next;
};

FreeBlock* gFree[kClasses + 1];  // by size class; the room of each block
char* gNext = nullptr;           // the header of the next block in the current chunk
char* gEnd = nullptr;

void* Room(char* header, std::size_t sizeClass) {
  std::memcpy(header, &sizeClass, sizeof sizeClass);
  return header + kHeader;
}

void* Allocate(std::size_t n) noexcept {
  if (n > kLargest) {
    if (n > SIZE_MAX - 2 * kHeader) return nullptr;
    char* block = static_cast<char*>(std::malloc(n + 2 * kHeader));
    return block ? Room(block + kHeader, kFromMalloc) : nullptr;
  }
  const std::size_t sizeClass = (n + kHeader + kGrain - 1) / kGrain;
  if (FreeBlock* b = gFree[sizeClass]) {
    gFree[sizeClass] = b->next;
    return b;
  }
  const std::size_t size = sizeClass * kGrain;
  if (static_cast<std::size_t>(gEnd - gNext) < size) {
    char* chunk = static_cast<char*>(std::malloc(kChunk));
    if (!chunk) return nullptr;
    gNext = chunk + kGrain - kHeader;  // the first room lands on a multiple of 16
    gEnd = chunk + kChunk;
  }
  char* header = gNext;
  gNext += size;
  return Room(header, sizeClass);
}

void Release(void* p) noexcept {
  if (!p) return;
  char* header = static_cast<char*>(p) - kHeader;
  std::size_t sizeClass;
  std::memcpy(&sizeClass, header, sizeof sizeClass);
  if (sizeClass == kFromMalloc) {
    std::free(header - kHeader);
    return;
  }
  FreeBlock* b = static_cast<FreeBlock*>(p);
  b->next = gFree[sizeClass];
  gFree[sizeClass] = b;
}

void* AllocateOrThrow(std::size_t n) {
  void* p = Allocate(n);
  if (!p) throw std::bad_alloc();
  return p;
}

}  // namespace

void* operator new(std::size_t n) { return AllocateOrThrow(n); }
void* operator new[](std::size_t n) { return AllocateOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Allocate(n); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
