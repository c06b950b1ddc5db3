// The allocation functions of glibc, wrapped: each block is counted with its
// usable size, so frees need no table of their own.
#include "bench/HeapCounter.h"

#include <errno.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>

extern "C" {
// glibc's own entry points. The wrappers below must allocate through these, since a call to malloc
// inside malloc would recurse.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

// Constant-initialised, so the counters are ready for allocations made before main or by static
// constructors. They are shared by all threads.
std::atomic<size_t> sInUse{0};
std::atomic<size_t> sPeak{0};
std::atomic<size_t> sBase{0};

void Added(void* aBlock) {
    if (!aBlock) return;
    // fetch_add returns the total before the addition, so the size is added again: 100 bytes in
    // use and a block of 32 give 132.
    size_t now = sInUse.fetch_add(malloc_usable_size(aBlock), std::memory_order_relaxed) +
                 malloc_usable_size(aBlock);
    size_t peak = sPeak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
    // has stored one at least as high.
    while (now > peak && !sPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}

// Must run before the block is freed, because its size is read from the block itself.
void Removed(void* aBlock) {
    if (aBlock) sInUse.fetch_sub(malloc_usable_size(aBlock), std::memory_order_relaxed);
}

}  // namespace

namespace qvHeap {
void BeginPeak() {
    size_t now = sInUse.load(std::memory_order_relaxed);
    sBase.store(now, std::memory_order_relaxed);
    sPeak.store(now, std::memory_order_relaxed);
}
size_t PeakSinceBegin() {
    size_t peak = sPeak.load(std::memory_order_relaxed);
    size_t base = sBase.load(std::memory_order_relaxed);
    return peak > base ? peak - base : 0;
}
}  // namespace qvHeap

extern "C" {

void* malloc(size_t aSize) {
    void* block = __libc_malloc(aSize);
    Added(block);
    return block;
}

void* calloc(size_t aCount, size_t aSize) {
    void* block = __libc_calloc(aCount, aSize);
    Added(block);
    return block;
}

void* realloc(void* aBlock, size_t aSize) {
    // Read now, as the old block may be gone after the call.
    size_t before = aBlock ? malloc_usable_size(aBlock) : 0;
    void* block = __libc_realloc(aBlock, aSize);
    if (!block) return nullptr;  // the old block is untouched
    // The old size comes off before the new one is added, so growing 100 bytes to 200 raises the
    // total to 200 and does not put 300 in the peak.
    sInUse.fetch_sub(before, std::memory_order_relaxed);
    Added(block);
    return block;
}

void free(void* aBlock) {
    Removed(aBlock);
    __libc_free(aBlock);
}

void* memalign(size_t aAlignment, size_t aSize) {
    void* block = __libc_memalign(aAlignment, aSize);
    Added(block);
    return block;
}

void* aligned_alloc(size_t aAlignment, size_t aSize) {
    return memalign(aAlignment, aSize);
}

int posix_memalign(void** aOut, size_t aAlignment, size_t aSize) {
    // A power of two no smaller than a pointer is also a multiple of its size, so two tests
    // suffice: 24 fails, as 24 & 23 is 16.
    if (aAlignment < sizeof(void*) || (aAlignment & (aAlignment - 1)) != 0) return EINVAL;
    void* block = memalign(aAlignment, aSize);
    if (!block) return ENOMEM;
    *aOut = block;
    return 0;
}

}  // extern "C"
