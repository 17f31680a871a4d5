/*
 * Hands argv over as it stands and makes each byte of an argument one character, taken as unsigned
 * so that 0x80-0xFF keep their numbers.
 */
#include "cli/system/arguments.hpp"

namespace textparts::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return {argv, argv + argc};
}

std::vector<ArgumentCharacter> argument_characters(std::string_view argument) {
    std::vector<ArgumentCharacter> characters;
    characters.reserve(argument.size());
    for (const char c : argument) {
        characters.push_back({static_cast<unsigned char>(c), std::string(1, c)});
    }
    return characters;
}

}  // namespace textparts::cli
