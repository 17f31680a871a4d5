#pragma once

// What the harness gives the code it runs.

extern "C" {

using vm_writer = void (*)(const char* text, unsigned long length);

// Bytes to port 0xE9, which Bochs copies to its console.
void vm_write(const char* text, unsigned long length);

// Defined by the checks: runs them, prints a line per check through `write`, and returns
// the number that failed.
int run_vm_checks(vm_writer write);
}
