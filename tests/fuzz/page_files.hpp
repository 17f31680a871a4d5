#pragma once

// The page's imports (web/page_io.hpp, which web/wasm_imports.js backs in the browser) for a
// native build: the files the page holds, in memory under their names, read in slices of a
// chosen size, and every output file the sink was given. The imports check that the module
// uses them as the page's worker expects.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace textparts::fuzz {

struct PageFile {
    std::string name;
    std::string bytes;
};

struct PageOutput {
    std::int32_t index = 0;
    std::string name;
    std::string bytes;
};

struct PageFiles {
    std::vector<PageFile> held;       // what the source can open
    std::size_t slice = 0;            // most bytes a read gives; 0: as many as asked
    std::vector<std::string> opened;  // every name opened, in order
    std::vector<PageOutput> outputs;  // what the sink was given
    const PageFile* open = nullptr;   // the file being read
    std::size_t read_at = 0;

    // Holds `files` and forgets everything of the last job.
    void reset(std::vector<PageFile> files, std::size_t slice_size);
};

// The one the imports work on.
PageFiles& page_files();

}  // namespace textparts::fuzz
