/*
 * Writes the header that opens a first part and reads it back byte by byte. The reader keeps its
 * current field and its progress in members, so a header cut anywhere goes on with the next call.
 * Once the last field is in, `in` stands at the first body byte.
 */
#include "parts/header.hpp"

#include <cstring>

#include "common/digit_alphabet.hpp"
#include "common/set_code.hpp"

namespace textparts {

namespace {

bool name_byte_allowed(std::uint8_t c) {
    return c != '\\' && c != '/' && c != ':' && c != '\0';
}

}  // namespace

HeaderBytes make_header(std::string_view set_code, const NameText& set_name) {
    HeaderBytes header{};
    auto* out = header.bytes.data();
    std::memcpy(out, part_format::kMagic.data(), part_format::kMagic.size());
    // Copies kSetCodeLength bytes whatever the view's size, so the caller must pass a set code at
    // least that long.
    std::memcpy(out + part_format::kSetCodeAt, set_code.data(), kSetCodeLength);
    out[part_format::kNameLengthAt] =
        static_cast<std::uint8_t>(part_format::kNameLengthBase + set_name.size());
    for (std::size_t i = 0; i < set_name.size(); ++i) {
        const char c = set_name[i];
        out[part_format::kFixedHeaderLength + i] =
            static_cast<std::uint8_t>(c == ' ' ? part_format::kHeaderSpace : c);
    }
    header.length = part_format::kFixedHeaderLength + set_name.size();
    return header;
}

Status HeaderReader::failure() const {
    // With no failure recorded the input simply ran out, and the field still being read decides
    // the status.
    if (failure_ != status::ok) return failure_;
    return field_ == Field::set_code ? status::bad_settings : status::damaged;
}

HeaderReader::Step HeaderReader::read(const std::uint8_t*& in, const std::uint8_t* end) {
    while (field_ != Field::complete) {
        // Tested after the loop condition, so a header that ends exactly at `end` is complete and
        // asks for no more input.
        if (in == end) return Step::need_input;
        const std::uint8_t c = *in++;
        if (part_format::is_line_break(c)) continue;
        switch (field_) {
            case Field::magic:
                magic_[taken_++] = c;
                if (taken_ == magic_.size()) {
                    if (std::memcmp(magic_.data(), part_format::kMagic.data(), magic_.size()) !=
                        0) {
                        failure_ = status::damaged;
                        return Step::failed;
                    }
                    field_ = Field::set_code;
                    // The same counter now counts set code characters, which are checked but not
                    // kept.
                    taken_ = 0;
                }
                break;
            case Field::set_code:
                if (!in_digit_alphabet(c)) {
                    failure_ = status::bad_settings;
                    return Step::failed;
                }
                if (++taken_ == kSetCodeLength) field_ = Field::name_length;
                break;
            case Field::name_length:
                // The upper bound also keeps the name within what NameText holds. A length byte of
                // 37 means five characters.
                if (c < part_format::kNameLengthBase ||
                    c > part_format::kNameLengthBase + NameText::max_length) {
                    failure_ = status::damaged;
                    return Step::failed;
                }
                name_length_ = c - part_format::kNameLengthBase;
                // An empty name must finish here, or the name field would take the first body
                // byte.
                field_ = name_length_ == 0 ? Field::complete : Field::name;
                break;
            case Field::name:
                if (!name_byte_allowed(c)) {
                    failure_ = status::damaged;
                    return Step::failed;
                }
                name_.push_back(c == part_format::kHeaderSpace ? ' ' : static_cast<char>(c));
                if (name_.size() == name_length_) field_ = Field::complete;
                break;
            case Field::complete:
                break;
        }
    }
    return Step::complete;
}

}  // namespace textparts
