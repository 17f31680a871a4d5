/*
 * Thin wrappers over ISA-L that fit its argument order and its non-const pointers to the types
 * used here.
 */
#include "recovery/erasure_code.hpp"

#include <cstring>

#include <isa-l/erasure_code.h>

namespace textparts::recovery::erasure_code {

void parity_rows(int data_parts, int first, int count, std::span<std::uint8_t> rows,
                 std::span<std::uint8_t> scratch) {
    const auto k = static_cast<std::size_t>(data_parts);
    // The whole matrix down to the last wanted row is built, then its tail is copied. With K = 4,
    // first = 2 and count = 3 it has 9 rows; 24 bytes are skipped and 12 copied.
    gf_gen_cauchy1_matrix(scratch.data(), data_parts + first + count, data_parts);
    std::memcpy(rows.data(), scratch.data() + (k + static_cast<std::size_t>(first)) * k,
                static_cast<std::size_t>(count) * k);
}

void init_tables(int sources, int rows, const std::uint8_t* coefficients, std::uint8_t* tables) {
    // ISA-L takes the matrix as non-const though it only reads it.
    ec_init_tables(sources, rows, const_cast<std::uint8_t*>(coefficients), tables);
}

// Adding is XOR into what the outputs already hold, so they must be zeroed before the first
// source.
void add_source(int length, int sources, int rows, int source, const std::uint8_t* tables,
                const std::uint8_t* data, std::uint8_t* const* outputs) {
    ec_encode_data_update(length, sources, rows, source, const_cast<std::uint8_t*>(tables),
                          const_cast<std::uint8_t*>(data), const_cast<std::uint8_t**>(outputs));
}

bool invert(std::uint8_t* matrix, std::uint8_t* inverse, int n) {
    return gf_invert_matrix(matrix, inverse, n) == 0;
}

}  // namespace textparts::recovery::erasure_code
