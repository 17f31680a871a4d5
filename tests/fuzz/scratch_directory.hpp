#pragma once

namespace textparts::fuzz {

// The stages work on fixed file names in the working directory, so the targets that run
// them work in a private directory, made once here and removed at exit. Paths on the
// command line (corpora, inputs, the artifact prefix, a dictionary) are made absolute first
// so that they still name what they named; without an artifact prefix, findings go to the
// directory the target was started in. Call from LLVMFuzzerInitialize.
void enter_scratch_directory(int* argc, char*** argv);

}  // namespace textparts::fuzz
