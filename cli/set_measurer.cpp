#include "cli/set_measurer.hpp"

namespace textparts::cli {

SetMeasurer::SetMeasurer(Bytes header)
    : pipeline_(INT32_MAX, 1, header, counter_, SplitPipeline::Writing::by_squeezer) {}

}  // namespace textparts::cli
