/*
 * Lists the sets found in each directory, one line of text or one JSON object per set, from what
 * survey_directory collects. An incomplete set is shown as such but does not change the exit code.
 * A directory that can't be surveyed does change it, and the ones after it are still listed.
 */
#include <string>
#include <vector>

#include "cli/commands/commands.hpp"
#include "cli/report/json_lines.hpp"
#include "cli/report/messages.hpp"
#include "cli/set_access/set_survey.hpp"
#include "cli/system/interruption.hpp"
#include "cli/system/standard_output.hpp"
#include "sets/file_names.hpp"
#include "sets/part_names.hpp"

namespace textparts::cli {

namespace {

// "01, 03 and 04".
std::string numbers_in_words(const std::vector<int>& numbers) {
    std::string words;
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // Only the last of several numbers takes "and": one gives "01", two give "01 and 03",
        // three give "01, 03 and 04".
        if (i > 0) words += i + 1 == numbers.size() ? " and " : ", ";
        words += part_number_text(numbers[i]);
    }
    return words;
}

// "a_bin00.txt: a_bin, 3 parts, 90012 bytes, checksum file a_bin.sha256".
std::string line_of(const SurveyedSet& set) {
    const auto present = set.present.size();
    std::string line = escape_for_terminal(set.first_part) + ": " +
                       (set.set_name ? escape_for_terminal(*set.set_name)
                                     : std::string("(its header is damaged)")) +
                       ", " + std::to_string(present) + (present == 1 ? " part" : " parts");
    if (!set.missing.empty()) line += ", missing " + numbers_in_words(set.missing);
    // Gaps between the parts can be counted, but not the parts after the last one found, so these
    // are told by where they begin. With 00 and 02 present and no end found, the line reads ",
    // missing 01, and the parts after 02 (it does not end the set)". back() needs a part to be
    // present, hence the second test.
    if (!set.end_found && !set.present.empty()) {
        line += set.missing.empty() ? ", missing " : ", and ";
        line += "the parts after " + part_number_text(set.present.back()) +
                " (it does not end the set)";
    }
    line += ", " + std::to_string(set.size) + (set.size == 1 ? " byte" : " bytes");
    line += set.checksum_file ? ", checksum file " + escape_for_terminal(*set.checksum_file)
                              : std::string(", no checksum file");
    return line + "\n";
}

nlohmann::ordered_json object_of(const SurveyedSet& set) {
    return {{"first_part", set.first_part},
            {"set_name", set.set_name ? nlohmann::ordered_json(*set.set_name) : nullptr},
            {"parts", set.present.size()},
            {"present", set.present},
            {"missing", set.missing},
            {"complete", set.missing.empty() && set.end_found},
            {"end_found", set.end_found},
            {"size", set.size},
            {"checksum_file", path_or_null(set.checksum_file)}};
}

}  // namespace

int run_list(const ReadingOptions& options) {
    const std::vector<std::string> directories =
        options.arguments.empty() ? std::vector<std::string>{"."} : options.arguments;
    int exit_code = kExitOk;
    for (const std::string& directory : directories) {
        if (interrupted()) break;
        std::vector<SurveyedSet> sets;
        if (!survey_directory(directory, sets)) {
            exit_code = kExitSetProblem;
            continue;
        }
        // Tested after the survey, so that --quiet drops the lines but not the failure in the exit
        // code.
        if (options.quiet) continue;
        for (const SurveyedSet& set : sets) {
            if (options.json) {
                print_json_line(object_of(set));
            } else {
                print(line_of(set));
            }
        }
        // Flushed for each directory, so its results are out before the next one is surveyed.
        flush_results();
    }
    return exit_code;
}

}  // namespace textparts::cli
