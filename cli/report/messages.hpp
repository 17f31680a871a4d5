#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace textparts::cli {

// What tparts exits with.
inline constexpr int kExitOk = 0;
inline constexpr int kExitSetProblem = 1;  // a file or a set can't be read, written or used
inline constexpr int kExitUsage = 2;       // the command line itself is wrong

// One line on standard error: "tparts: " and the text.
void complain(std::string_view text);
// The same for news that is no error, which -q leaves out.
void tell(std::string_view text);
void set_quiet(bool quiet);
// "PATH: reason".
void complain_about(std::string_view path, std::string_view reason);

// While one lives, complaints go unsaid: for a reading whose failure is itself the answer.
class ComplaintsUnsaid {
  public:
    ComplaintsUnsaid();
    ~ComplaintsUnsaid();
    ComplaintsUnsaid(const ComplaintsUnsaid&) = delete;
    ComplaintsUnsaid& operator=(const ComplaintsUnsaid&) = delete;

  private:
    bool was_unsaid_;
};

// While one lives, complaints are kept rather than said, in the order they came: for a job
// that says one thing alone when an interruption cuts it short. say() says them; those
// unsaid when it ends are dropped.
class ComplaintsKept {
  public:
    ComplaintsKept();
    ~ComplaintsKept();
    ComplaintsKept(const ComplaintsKept&) = delete;
    ComplaintsKept& operator=(const ComplaintsKept&) = delete;
    void say();

  private:
    std::vector<std::string> lines_;
    std::vector<std::string>* was_keeping_;
};

// The system's own words for an error number.
std::string system_error_text(int error_number);

// A count and its noun, in the plural but for one: "1 part", "2 parts".
std::string counted(std::int64_t count, std::string_view noun);

// A set code as --code takes it: its printable ASCII bytes as they are, every other byte
// (0xA1-0xD8 in a sound code) and the backslash as \xHH, so that it can be given again.
std::string shown_set_code(std::string_view code);

// A byte as tparts shows it in a message: 'A' for a printable one, 0x1F otherwise, and "the
// end of the text" for none (-1).
std::string describe_byte(int byte);

}  // namespace textparts::cli
