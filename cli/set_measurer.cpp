/*
 * Points the split pipeline at counter_, which is declared before it and so already exists, and
 * chooses threads unless `one_thread`.
 */
#include "cli/set_measurer.hpp"

namespace textparts::cli {

SetMeasurer::SetMeasurer(Bytes header, bool one_thread)
    : pipeline_(INT32_MAX, 1, header, counter_,
                one_thread ? SplitPipeline::Writing::all_on_callers_thread
                           : SplitPipeline::with_threads_if_they_pay(
                                 SplitPipeline::Writing::by_squeezer)) {}

}  // namespace textparts::cli
