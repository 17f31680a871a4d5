#pragma once

// join of a compressed set: its gzip stream inflated on the way to the file, which then takes
// the name the stream's header gives it.
//
// A compressed set is one whose set name ends "_gz" and whose data begins as a gzip member;
// a .gz split the plain way is the same set, and is restored the same way. Anything else goes
// to the file as it is, and so does every set under --raw.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "sets/core_streams.hpp"

namespace textparts::cli {

// Whether a set of this name is inflated when its data is a gzip stream.
bool may_be_compressed(std::string_view set_name, bool raw);

class InflatingSink final : public ByteSink {
  public:
    // `set_name` is asked at the first bytes, once the header is read; `name_file` (where
    // given) takes the name of the file inside before its first byte goes on, `shown` names
    // the set in a message about that name.
    InflatingSink(ByteSink& next, bool raw, std::function<std::string_view()> set_name,
                  std::function<void(const std::string&)> name_file, std::string shown);
    ~InflatingSink() override;
    InflatingSink(const InflatingSink&) = delete;
    InflatingSink& operator=(const InflatingSink&) = delete;

    bool write(Bytes bytes) override;
    // After the last bytes: false only when the file could not take the last of them. A
    // damaged stream answers true, and damage() says so.
    bool finish();

    [[nodiscard]] bool inflating() const;
    // Why the stream is damaged ("the CRC-32 does not match the data"), empty when it is not.
    [[nodiscard]] std::string damage() const;
    [[nodiscard]] std::uint64_t compressed_bytes() const;
    [[nodiscard]] std::uint64_t original_bytes() const;

  private:
    struct Inflation;
    bool decide(Bytes first);
    void name_once();

    ByteSink& next_;
    bool raw_;
    std::function<std::string_view()> set_name_;
    std::function<void(const std::string&)> name_file_;
    std::string shown_;
    std::unique_ptr<Inflation> inflation_;
    bool decided_ = false;
    bool named_ = false;
};

}  // namespace textparts::cli
