#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "recovery/characters.hpp"
#include "recovery/recovery_layout.hpp"

namespace textparts::recovery {

// Where the intact symbols of a codeword are too few to rebuild what is lost: the first
// codeword of the stretch, how many codewords it covers, and how many parity symbols each
// of them lacks.
struct Shortfall {
    std::uint32_t first_codeword = 0;
    std::uint32_t codewords = 0;
    int missing = 0;
};

// Rebuilds lost or damaged data parts from the intact data parts and the intact recovery
// parts' parity. The plan is made when it is made: which parity symbols stand in for the
// lost ones in each stretch of codewords (the stretches change where a recovery part
// begins), and the inverse of that stretch's matrix, from ISA-L. Then it takes the intact
// sources in any order, each in pieces of any size: a data part's characters (CR, LF and
// spaces skipped), a recovery part's parity bytes as RecoveryPartReader hands them on
// (only from a part whose CRC-32 was found right). It holds S bytes for each lost part it
// rebuilds, in memory the caller gives, and opens no file: a caller short of memory rebuilds
// the lost parts a few at a time, one pass over the intact sources for each few.
class Rebuilder {
  public:
    static std::size_t memory_for(const RecoveryLayout& layout, std::size_t rebuilt) {
        return std::size_t{layout.part_size()} * rebuilt;
    }

    // `lost`: the lost or damaged data parts, ascending, none twice; `intact`: one flag per
    // recovery part; it rebuilds the lost parts [first, first + count) of `lost` (all of them
    // by default) into `rebuilt`, memory_for(layout, count) bytes.
    Rebuilder(const RecoveryLayout& layout, std::span<const int> lost, std::span<const bool> intact,
              std::span<std::uint8_t> rebuilt, std::size_t first = 0, std::size_t count = kAll);
    static constexpr std::size_t kAll = ~std::size_t{0};

    // Whether every codeword keeps enough intact symbols; if not, the worst stretch.
    [[nodiscard]] bool can_rebuild() const { return shortfall_.missing == 0 && valid_; }
    [[nodiscard]] const Shortfall& shortfall() const { return shortfall_; }

    // An intact data part's characters; false when it is one of the lost or was begun before.
    bool begin_data(int part);
    // An intact recovery part's parity bytes, as its reader hands them on; false when it is
    // not one of the intact or was begun before.
    bool begin_recovery(int part);
    void take(const std::uint8_t* begin, const std::uint8_t* end);
    // False when the source ended short of its length (or ran over it).
    bool end_source();

    // Once every intact source has been taken: true when all of them came in full.
    [[nodiscard]] bool complete() const;
    // Lost part `first + which` (its place in `lost`), as many characters as it holds.
    [[nodiscard]] std::span<const std::uint8_t> rebuilt(std::size_t which) const;

  private:
    // The codewords from `first` on, up to the next stretch's first, share one plan.
    struct Stretch {
        std::uint32_t first = 0;
        int intact_streams = 0;
        std::vector<int> column;                 // a column per source, -1 where it isn't used
        std::vector<std::uint8_t> coefficients;  // count_ per used column, column after column
    };

    int source_of_stream(int stream) const { return layout_.data_parts() + stream; }
    void plan();
    void add(int source, std::uint32_t codeword, const std::uint8_t* bytes, std::size_t length);
    void add_characters(const std::uint8_t* bytes, std::size_t length);
    void add_parity(const std::uint8_t* bytes, std::size_t length);

    RecoveryLayout layout_;
    std::vector<int> lost_;
    std::size_t first_ = 0;  // the lost parts rebuilt: [first_, first_ + count_)
    std::size_t count_ = 0;
    std::vector<bool> intact_;
    std::span<std::uint8_t> rebuilt_;
    std::vector<Stretch> stretches_;
    Shortfall shortfall_;
    bool valid_ = true;

    std::vector<std::uint8_t> tables_;
    std::vector<std::uint8_t*> outputs_;
    std::vector<bool> taken_;  // per data part, then per recovery part: came in full
    // Begun: a source is taken once, since taking it again would add it twice.
    std::vector<bool> started_;
    CharacterGather gather_;
    int source_ = -1;  // the source being taken, -1 for none
    bool source_is_data_ = false;
    std::uint64_t at_ = 0;  // bytes of it taken so far
    bool overrun_ = false;
};

}  // namespace textparts::recovery
