#pragma once

// zlib's allocations, counted: zlib allocates its state once when a stream starts (deflate
// all of it, about 270 KiB at memory level 8; inflate its state and, at the first output, its
// 32 KiB window), never per piece. The count lets the tests hold the cores to that.

#include <cstddef>
#include <cstdint>

namespace textparts::gzip {

struct AllocationCount {
    std::int64_t allocations = 0;
};

// zlib's zalloc and zfree over the C heap; `opaque` is the AllocationCount.
void* counted_zalloc(void* opaque, unsigned items, unsigned size);
void counted_zfree(void* opaque, void* address);

}  // namespace textparts::gzip
