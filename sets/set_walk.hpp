#pragma once

// The walk over a set in part order, for every front end: parts 00, 01, ... from a source
// into a check (SetCheck, or a reader of the same shape) up to the end of the end mark's
// part, then the stray parts behind it and the checks of the whole set. It opens no file:
// the source does.

#include <concepts>

#include "parts/part_format.hpp"
#include "parts/set_check.hpp"
#include "sets/core_streams.hpp"

namespace textparts {

enum class PartOpened { yes, missing, failed };

// Where a walk reads the parts of a set: files, the files a page holds, a table in a test.
// Its calls are direct, so that a source the page suspends in (an asynchronous read) is
// on a path of plain calls from the join.
//   open(number): part `number` opened; missing when it is not there, failed when it is
//     there but can't be read (the source tells why);
//   read(slice): the next slice of the part opened last, empty once the part has run out;
//     false when a read failed (the source tells why);
//   next_present(number): the first part numbered after `number` that is there, or -1,
//     for naming where a set goes on after a missing part and for the strays behind it.
template <typename Source>
concept PartSource = requires(Source& source, int number, Bytes& slice) {
    { source.open(number) } -> std::same_as<PartOpened>;
    { source.read(slice) } -> std::same_as<bool>;
    { source.next_present(number) } -> std::same_as<int>;
};

// What the walk tells besides the check.
class WalkWatcher {
  public:
    WalkWatcher() = default;
    WalkWatcher(const WalkWatcher&) = delete;
    WalkWatcher& operator=(const WalkWatcher&) = delete;
    virtual ~WalkWatcher() = default;
    // Part 00's header is complete; false stops the walk as a failed output does.
    virtual bool header_read() = 0;
};

// What a walk drives: SetCheck's calls, which it answers as SetCheck does.
template <typename Check>
concept WalkedCheck = requires(Check& check, const std::uint8_t* bytes, int part) {
    { check.feed(bytes, bytes) } -> std::same_as<SetCheck::Feed>;
    { check.part_done() } -> std::same_as<bool>;
    check.next_part();
    check.missing(part, part);
    check.no_end_mark();
    check.stray(part);
    { check.finish() } -> std::same_as<bool>;
    { check.ended() } -> std::same_as<bool>;
    { check.header_complete() } -> std::same_as<bool>;
};

enum class WalkEnd {
    ended,          // the set was read to its end and checked whole; the check has the faults
    fault,          // the check found what stopped the walk
    source_failed,  // a part could not be opened or read; the source has told why
    output_failed,  // the check's output or the watcher stopped the walk
};

template <PartSource Source, WalkedCheck Check>
WalkEnd walk_set(Source& source, Check& check, WalkWatcher* watcher = nullptr) {
    bool header_told = watcher == nullptr;
    for (int number = 0; number < part_format::kMaxParts; ++number) {
        if (number > 0) check.next_part();
        switch (source.open(number)) {
            case PartOpened::yes:
                break;
            case PartOpened::missing:
                check.missing(number, source.next_present(number));
                return WalkEnd::fault;
            case PartOpened::failed:
                return WalkEnd::source_failed;
        }
        for (;;) {
            Bytes slice;
            if (!source.read(slice)) return WalkEnd::source_failed;
            if (slice.empty()) break;
            const SetCheck::Feed fed = check.feed(slice.data(), slice.data() + slice.size());
            if (fed == SetCheck::Feed::fault) return WalkEnd::fault;
            if (fed == SetCheck::Feed::output_failed) return WalkEnd::output_failed;
            if (!header_told && check.header_complete()) {
                header_told = true;
                if (!watcher->header_read()) return WalkEnd::output_failed;
            }
        }
        if (!check.part_done()) return WalkEnd::fault;
        if (check.ended()) {
            for (int later = source.next_present(number); later >= 0;
                 later = source.next_present(later)) {
                check.stray(later);
            }
            return check.finish() ? WalkEnd::ended : WalkEnd::output_failed;
        }
    }
    check.no_end_mark();
    return WalkEnd::fault;
}

}  // namespace textparts
