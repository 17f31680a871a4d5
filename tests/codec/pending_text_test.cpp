#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "codec/pending_text.hpp"

namespace textparts {
namespace {

const std::uint8_t* bytes(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The encoder's text, from a buffer of its own as the check's.
bool match(PendingText& pending, std::string_view text) {
    const std::string written(text);
    return pending.match(bytes(written), written.size());
}

// Text lent is matched where it lies, behind what was kept before it; what the encoder has
// not reached is kept when the lending ends, so that the lender may reuse its buffer.
TEST(PendingText, MatchesLentTextBehindWhatItKeeps) {
    const auto pending = std::make_unique<PendingText>();
    const std::string kept = "abc";
    ASSERT_TRUE(pending->push(bytes(kept), kept.size()));
    std::string piece = "defghij";
    pending->lend(bytes(piece), piece.size());
    EXPECT_TRUE(match(*pending, "abcde"));
    EXPECT_TRUE(pending->keep_lent());
    piece.assign(piece.size(), 'X');  // the lender's buffer, taken over by the next piece
    EXPECT_TRUE(pending->holds_text());
    EXPECT_EQ(pending->next_unmatched(), 'f');
    EXPECT_TRUE(match(*pending, "fghij"));
    EXPECT_FALSE(pending->holds_text());
    EXPECT_EQ(pending->matched(), 10);
}

// A difference is found and told the same in text lent as in text kept, and the encoder's
// text running past all that was read differs from nothing.
TEST(PendingText, TellsADifferenceInLentText) {
    struct Case {
        const char* name;
        bool lend;
    };
    for (const Case c : {Case{"kept", false}, Case{"lent", true}}) {
        SCOPED_TRACE(c.name);
        const auto pending = std::make_unique<PendingText>();
        const std::string read = "}}}}xyz";
        if (c.lend) {
            pending->lend(bytes(read), read.size());
        } else {
            ASSERT_TRUE(pending->push(bytes(read), read.size()));
        }
        EXPECT_FALSE(match(*pending, "}}}}xq"));
        EXPECT_EQ(pending->matched(), 5);
        EXPECT_EQ(pending->expected(), 'q');
        EXPECT_EQ(pending->found(), 'y');

        const auto whole = std::make_unique<PendingText>();
        if (c.lend) {
            whole->lend(bytes(read), read.size());
        } else {
            ASSERT_TRUE(whole->push(bytes(read), read.size()));
        }
        EXPECT_FALSE(match(*whole, "}}}}xyz~"));
        EXPECT_EQ(whole->matched(), 7);
        EXPECT_EQ(whole->expected(), '~');
        EXPECT_EQ(whole->found(), -1);
    }
}

}  // namespace
}  // namespace textparts
