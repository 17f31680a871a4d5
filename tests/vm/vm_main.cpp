// The fast-path checks on the emulated processor: there the avx512 path must be present.

#include "tests/vm/path_check.hpp"
#include "tests/vm/runtime.hpp"

extern "C" int run_vm_checks(vm_writer write) {
    return textparts::vm::check_fast_paths(write, true);
}
