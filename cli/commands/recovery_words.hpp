#pragma once
// What verify, join and repair say of a set judged by its recovery parts.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/set_access/recovery_files.hpp"

namespace textparts::cli {

// A file of the set that is not what its name says, or a part no file holds: the file's path
// (a missing part's as the set would name it) and why.
struct RecoveryProblem {
    std::string file;
    std::string reason;
    const char* kind = "data";  // "data" or "recovery"
    const char* state = "";     // missing, damaged, swapped, ...
    int part = -1;              // the part it holds or stands for; -1 for none
};

// Every problem the judgement found, data parts first, in number order.
std::vector<RecoveryProblem> recovery_problems(const RecoverySetFiles& files);

// "2 data parts lost or damaged; the recovery parts can rebuild up to 7: run tparts repair".
std::string rebuild_summary(const RecoverySetFiles& files, const char* next_step);

// The lost parts as the set names them: "report00.txt, report03.txt".
std::string lost_part_names(const RecoverySetFiles& files);

// --json's "recovery" field.
nlohmann::ordered_json recovery_object(const RecoverySetFiles& files,
                                       const std::vector<RecoveryProblem>& problems);

// When no recovery part reads clean: one line per recovery file saying why.
void complain_unreadable_recovery(const RecoverySetFiles& files);

}  // namespace textparts::cli
