/*
 * Checks that two readers of a part's header agree on what is wrong with it. Each case damages one
 * byte of a well-formed header, or cuts off its end, and gives the same bytes to SetCheck and to
 * JoinStream. The fault SetCheck records is then the value expected of JoinStream.
 */
#include "sets/core_streams.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "codec/checked_decoding.hpp"
#include "parts/header.hpp"
#include "parts/set_check.hpp"

namespace textparts {
namespace {

struct Dropped : ByteSink {
    bool write(Bytes /*bytes*/) override { return true; }
};

struct DroppedText {
    bool write(OutBuffer& out) {
        out.held = 0;
        return true;
    }
};

const auto* bytes_of(const std::string& text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

// The join stream reads a header through the set check's reading: the same fault, field and
// byte for every header it refuses or finds cut short.
TEST(JoinStream, RefusesAHeaderAsTheSetCheckDoes) {
    using Field = SetFault::HeaderField;
    const HeaderBytes made = make_header("AB12", NameText("notes_txt"));
    const std::string sound(reinterpret_cast<const char*>(made.bytes.data()), made.length);
    struct Case {
        std::size_t at;
        char byte;
        Field field;
    };
    const Case cases[] = {
        {0, 'X', Field::magic},
        {5, '\x01', Field::set_code},
        {8, 'z', Field::name_length},
        {10, '/', Field::name_character},
        {sound.size(), 0, Field::cut_short},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        std::string header = sound;
        if (c.at < header.size()) {
            header[c.at] = c.byte;
        } else {
            // An index equal to sound.size() names no byte to damage, so that case loses its last
            // byte instead.
            header.resize(header.size() - 1);
        }
        DroppedText text;
        const auto decoding = std::make_unique<CheckedDecoding<DroppedText>>(text);
        SetCheck check(*decoding);
        const SetCheck::Feed fed = check.feed(bytes_of(header), bytes_of(header) + header.size());
        // Running out of bytes is no fault to feed, since more could follow. part_done tells the
        // check that the part has ended, so it comes before the faults are counted.
        if (fed != SetCheck::Feed::fault) {
            EXPECT_FALSE(check.part_done());
        }
        ASSERT_EQ(check.faults().size(), 1U);
        const SetFault expected = check.faults()[0];
        EXPECT_EQ(expected.header, c.field);

        Dropped dropped;
        JoinStream stream(dropped);
        std::size_t taken = 0;
        const JoinOutcome outcome = stream.feed(Bytes(bytes_of(header), header.size()), taken);
        // The stream is not told that its input has ended, so a cut header leaves it asking for
        // more, while header_fault can already name the fault.
        EXPECT_EQ(outcome,
                  c.field == Field::cut_short ? JoinOutcome::more : JoinOutcome::bad_header);
        EXPECT_FALSE(stream.header_complete());
        EXPECT_EQ(stream.header_fault(0), expected);
    }
}

}  // namespace
}  // namespace textparts
