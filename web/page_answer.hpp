#pragma once

// What a call of the page's C interface answers: a code, and the text and figures the worker
// reads after it through tp_message() and the tp_answer_*() calls.

#include <cstdint>
#include <string>
#include <utility>

namespace textparts::web {

struct Answer {
    std::string message;
    std::string name;
    std::string set_name;  // a join's: the set's name from part 00, as its files are named
    std::string digest;    // a checksum file's: its SHA-256, 64 hex digits
    std::int64_t size = 0;
    std::int32_t part_size = 0;
    std::int32_t parts = 0;
};
inline Answer g_answer;

inline std::int32_t answer(std::int32_t code, std::string message) {
    g_answer.message = std::move(message);
    return code;
}

// The codes.
inline constexpr std::int32_t kOk = 0;
inline constexpr std::int32_t kDoesNotFit = 1;
inline constexpr std::int32_t kUnreadable = 2;
inline constexpr std::int32_t kBadSet = 3;
inline constexpr std::int32_t kSplitAgain = 4;

}  // namespace textparts::web
