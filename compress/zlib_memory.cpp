/*
 * Serves zlib's allocations from the C heap, zero-filled, and counts each request, even one that
 * fails.
 */
#include "compress/zlib_memory.hpp"

#include <cstdlib>

namespace textparts::gzip {

void* counted_zalloc(void* opaque, unsigned items, unsigned size) {
    ++static_cast<AllocationCount*>(opaque)->allocations;
    return std::calloc(items, size);
}

void counted_zfree(void* /*opaque*/, void* address) {
    std::free(address);
}

}  // namespace textparts::gzip
