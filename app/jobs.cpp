/*
 * Runs a split or a join as a chain of stages in which each works on what the one before it left.
 * The status of a stage goes through report_failure or report_status, and neither returns unless
 * it is ok, so the code after such a call can count on that stage's results. run_program picks the
 * job from the mode digit and writes the final status over it.
 */
#include "app/jobs.hpp"

#include "app/flag_file.hpp"
#include "codec/decoder.hpp"
#include "codec/encoder.hpp"
#include "parts/joiner.hpp"
#include "parts/splitter.hpp"
#include "platform/file.hpp"
#include "settings/settings.hpp"

namespace textparts {

namespace {

// Does nothing on ok, so the flag file keeps its mode digit while the job still has stages to run.
// With another status report_status doesn't return.
void report_failure(Status status) {
    if (status != status::ok) report_status(status);
}

}  // namespace

Status run_split_job() {
    SplitSettings settings;
    report_failure(load_split_settings(settings));
    const FieldText input_path = FieldText::from_c_str(settings.input_path());
    report_failure(encode_file(input_path.c_str()));
    // The splitter reads only the work file: the input it must not replace is named here.
    const platform::FileIdentity input = platform::identity_of(input_path.view());
    const SetCode set_code = SetCode::from_c_str(settings.set_code());
    const FieldText output_directory = FieldText::from_c_str(settings.output_directory());
    const FieldText base_name = FieldText::from_c_str(settings.base_name());
    report_failure(split_parts({.part_size = settings.part_size(),
                                .part_limit = settings.part_limit(),
                                .set_code = set_code.c_str(),
                                .output_directory = output_directory.c_str(),
                                .base_name = base_name.c_str(),
                                .input = input}));
    return status::ok;
}

Status run_join_job() {
    JoinSettings settings;
    report_failure(load_join_settings(settings));
    // join_parts steps the part number in this path in place.
    FieldText first_part_path = FieldText::from_c_str(settings.first_part_path());
    HeaderResult header;
    report_failure(join_parts(header, first_part_path));
    const FieldText output_directory = FieldText::from_c_str(settings.output_directory());
    // The set's name and the count of parts come from the header that join_parts fills, so this
    // can't move above that call.
    const NameText set_name = NameText::from_c_str(header.name());
    // Goes straight to report_status, so a join that succeeds writes 0 here and once more in
    // run_program.
    report_status(decode_file(output_directory.c_str(), set_name.c_str(), header.parts_read()));
    return status::ok;
}

int run_program() {
    const ModeOrStatus mode = read_mode_digit();
    // For 8 or 9 the job's result replaces this value; for 3 neither job runs and 3 is what gets
    // reported.
    Status status = mode;  // not a mode: the status that says so
    if (mode == kSplitMode) status = run_split_job();
    if (mode == kJoinMode) status = run_join_job();
    report_status(status);
    return status;
}

}  // namespace textparts
