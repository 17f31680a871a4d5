/*
 * Copies argv into strings byte for byte, with no conversion.
 */
#include "cli/arguments.hpp"

namespace textparts::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

}  // namespace textparts::cli
