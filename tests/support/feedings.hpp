#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace textparts::test {

// Bytes handed to a buffering sink in pieces of chosen sizes, so that pieces end before, on
// and after its buffers' ends.
struct Feeding {
    const char* name;
    std::size_t total;
    std::vector<std::size_t> pieces;  // repeated until `total` bytes are given
};

inline void PrintTo(const Feeding& feeding, std::ostream* out) {
    *out << feeding.name;
}

// Gives `text` to `take` in pieces of the feeding's sizes, in turn; false as soon as `take`
// answers false.
template <typename Take>
bool feed_in_pieces(std::string_view text, const Feeding& feeding, Take take) {
    std::size_t given = 0;
    for (std::size_t i = 0; given < text.size(); ++i) {
        const std::string_view piece =
            text.substr(given, feeding.pieces[i % feeding.pieces.size()]);
        if (!take(std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()))) {
            return false;
        }
        given += piece.size();
    }
    return true;
}

// The test name of a feeding, for INSTANTIATE_TEST_SUITE_P.
template <typename Info>
std::string feeding_name(const Info& info) {
    return info.param.name;
}

}  // namespace textparts::test
