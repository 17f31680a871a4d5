// The little a freestanding image needs from a C library and the C++ runtime, and the step
// from the boot code to the checks.
//
// Built with -ffreestanding, so GCC does not turn the loops below back into calls to
// themselves.

#include <cstddef>
#include <cstdint>

#include "tests/vm/runtime.hpp"

namespace {

void out_byte(std::uint16_t port, unsigned char value) {
    asm volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

unsigned long length_of(const char* text) {
    unsigned long length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

void write_text(const char* text) {
    vm_write(text, length_of(text));
}

void write_number(unsigned long value, unsigned base) {
    char digits[24];
    unsigned count = 0;
    do {
        const unsigned long digit = value % base;
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + (digit - 10));
        value /= base;
    } while (value != 0);
    char text[24];
    for (unsigned i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
    vm_write(text, count);
}

}  // namespace

extern "C" {

void vm_shutdown();  // boot.S

void vm_write(const char* text, unsigned long length) {
    for (unsigned long i = 0; i < length; ++i) out_byte(0xE9, static_cast<unsigned char>(text[i]));
}

void vm_entry() {
    // run.sh keeps what follows this line, apart from Bochs' own console text.
    write_text("textparts vm: start\n");
    const int failures = run_vm_checks(vm_write);
    if (failures == 0) {
        write_text("textparts vm: passed\n");
    } else {
        write_text("textparts vm: ");
        write_number(static_cast<unsigned long>(failures), 10);
        write_text(failures == 1 ? " failure\n" : " failures\n");
    }
}

// From the boot code's exception stubs; it shuts down after this returns.
void vm_exception(unsigned long vector, unsigned long error_code, unsigned long rip) {
    write_text("\ntextparts vm: exception ");
    write_number(vector, 10);
    write_text(" error code 0x");
    write_number(error_code, 16);
    write_text(" at rip 0x");
    write_number(rip, 16);
    write_text("\n");
}

[[noreturn]] void abort() {
    write_text("\ntextparts vm: abort\n");
    vm_shutdown();
    __builtin_unreachable();
}

void* memcpy(void* destination, const void* source, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        for (std::size_t i = 0; i < count; ++i) to[i] = from[i];
    } else {
        for (std::size_t i = count; i > 0; --i) to[i - 1] = from[i - 1];
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t count) {
    auto* to = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i) to[i] = static_cast<unsigned char>(value);
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t count) {
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < count; ++i) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

std::size_t strlen(const char* text) {
    return length_of(text);
}

void __cxa_pure_virtual() {
    abort();
}

// Nothing is ever destroyed: the machine just stops.
void* __dso_handle = nullptr;
int __cxa_atexit(void (*)(void*), void*, void*) {
    return 0;
}

}  // extern "C"
