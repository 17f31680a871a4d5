#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace textparts::recovery {

// The few calls into ISA-L's erasure code that recovery parts need. All the Galois-field
// arithmetic is ISA-L's; nothing here multiplies a symbol.
namespace erasure_code {

// Coefficients of parity streams [first, first + count) over K data symbols, one row of K
// per stream, from ISA-L's Cauchy matrix of K + P rows (gf_gen_cauchy1_matrix), whose rows
// below the first K are the parity rows. `scratch` holds (K + first + count) * K bytes.
void parity_rows(int data_parts, int first, int count, std::span<std::uint8_t> rows,
                 std::span<std::uint8_t> scratch);

// The multiplication tables for a matrix of `rows` rows and `sources` columns (row-major),
// 32 bytes per coefficient.
void init_tables(int sources, int rows, const std::uint8_t* coefficients, std::uint8_t* tables);

// Adds `length` bytes of source `source` (of `sources`), times its column of the matrix the
// tables stand for, into each of the `rows` outputs.
void add_source(int length, int sources, int rows, int source, const std::uint8_t* tables,
                const std::uint8_t* data, std::uint8_t* const* outputs);

// Inverts an n-by-n matrix; `matrix` is used up. False when it is singular.
bool invert(std::uint8_t* matrix, std::uint8_t* inverse, int n);

}  // namespace erasure_code

}  // namespace textparts::recovery
