// Entry from a Multiboot v1 loader: 32-bit protected mode, paging off. Switches to long mode
// with the first 4 GiB identity-mapped, turns on SSE, AVX and AVX-512 state, runs the
// constructors and vm_entry(), then asks Bochs to quit.

#define MB_MAGIC 0x1BADB002
#define MB_FLAGS 0x00010000  // bit 16: addresses below, so the image is a flat binary
#define STACK_SIZE 0x100000

        .section .multiboot, "a"
        .balign 4
multiboot_header:
        .long MB_MAGIC
        .long MB_FLAGS
        .long -(MB_MAGIC + MB_FLAGS)
        .long multiboot_header  // header_addr
        .long __image_start     // load_addr
        .long __load_end        // load_end_addr
        .long __bss_end         // bss_end_addr
        .long _start            // entry_addr

        .section .text.boot, "ax"
        .code32
        .globl _start
_start:
        cli
        cld
        // The loader zeroes .bss too, but do not count on it: the page tables live there.
        movl $__bss_start, %edi
        movl $__bss_end, %ecx
        subl %edi, %ecx
        xorl %eax, %eax
        rep stosb

        // PML4[0] -> PDPT; PDPT[0..3] -> four page directories of 2 MiB pages.
        movl $pdpt, %eax
        orl $0x3, %eax
        movl %eax, pml4
        movl $pdpt, %edi
        movl $page_dirs, %eax
        orl $0x3, %eax
        movl $4, %ecx
1:      movl %eax, (%edi)
        addl $0x1000, %eax
        addl $8, %edi
        loop 1b
        movl $page_dirs, %edi
        movl $0x83, %eax  // present, writable, 2 MiB
        movl $2048, %ecx
2:      movl %eax, (%edi)
        addl $0x200000, %eax
        addl $8, %edi
        loop 2b

        movl %cr4, %eax
        orl $(1 << 5), %eax  // PAE
        movl %eax, %cr4
        movl $pml4, %eax
        movl %eax, %cr3
        movl $0xC0000080, %ecx  // EFER
        rdmsr
        orl $(1 << 8), %eax  // LME
        wrmsr
        movl %cr0, %eax
        orl $((1 << 31) | 1), %eax  // PG, PE
        movl %eax, %cr0
        lgdt gdt_pointer
        ljmp $0x08, $long_mode

        .code64
long_mode:
        movw $0x10, %ax
        movw %ax, %ds
        movw %ax, %es
        movw %ax, %ss
        xorw %ax, %ax
        movw %ax, %fs
        movw %ax, %gs
        movabsq $stack_top, %rsp
        xorl %ebp, %ebp

        // Gate offsets are split in three, so the table is filled in here.
        leaq idt(%rip), %rdi
        leaq exception_stubs(%rip), %rsi
        movl $32, %ecx
7:      movq (%rsi), %rax
        movw %ax, (%rdi)
        movw $0x08, 2(%rdi)
        movw $0x8E00, 4(%rdi)  // present, 64-bit interrupt gate
        shrq $16, %rax
        movw %ax, 6(%rdi)
        shrq $16, %rax
        movl %eax, 8(%rdi)
        movl $0, 12(%rdi)
        addq $16, %rdi
        addq $8, %rsi
        loop 7b
        lidt idt_pointer(%rip)

        movq %cr0, %rax
        andq $~((1 << 2) | (1 << 3)), %rax  // EM, TS off
        orq $(1 << 1), %rax                 // MP on
        movq %rax, %cr0
        movq %cr4, %rax
        orq $((1 << 9) | (1 << 10)), %rax  // OSFXSR, OSXMMEXCPT
        movq %rax, %cr4

        // Without XSAVE the AVX registers stay off and the checks report it.
        movl $1, %eax
        cpuid
        btl $26, %ecx
        jnc 3f
        movq %cr4, %rax
        orq $(1 << 18), %rax  // OSXSAVE
        movq %rax, %cr4
        // Ask only for the state components this processor has; xsetbv faults on the rest.
        movl $0xD, %eax
        xorl %ecx, %ecx
        cpuid
        andl $0xE7, %eax  // x87, SSE, AVX, opmask, ZMM_Hi256, Hi16_ZMM
        xorl %edx, %edx
        xorl %ecx, %ecx
        xsetbv
3:      fninit

        movabsq $__init_array_start, %rbx
4:      movabsq $__init_array_end, %rax
        cmpq %rax, %rbx
        jae 5f
        call *(%rbx)
        addq $8, %rbx
        jmp 4b
5:      call vm_entry
        call vm_shutdown

        // Bochs quits on the string "Shutdown" written to port 0x8900.
        .globl vm_shutdown
vm_shutdown:
        movw $0x8900, %dx
        leaq shutdown_text(%rip), %rsi
        movl $8, %ecx
        rep outsb
6:      cli
        hlt
        jmp 6b

// Exceptions: report the vector and where, then quit, rather than triple-fault into a reboot.
.macro exception_stub vector, has_error
exception_\vector:
        .if \has_error == 0
        pushq $0
        .endif
        pushq $\vector
        jmp exception_common
.endm

exception_stub 0, 0
exception_stub 1, 0
exception_stub 2, 0
exception_stub 3, 0
exception_stub 4, 0
exception_stub 5, 0
exception_stub 6, 0
exception_stub 7, 0
exception_stub 8, 1
exception_stub 9, 0
exception_stub 10, 1
exception_stub 11, 1
exception_stub 12, 1
exception_stub 13, 1
exception_stub 14, 1
exception_stub 15, 0
exception_stub 16, 0
exception_stub 17, 1
exception_stub 18, 0
exception_stub 19, 0
exception_stub 20, 0
exception_stub 21, 1
exception_stub 22, 0
exception_stub 23, 0
exception_stub 24, 0
exception_stub 25, 0
exception_stub 26, 0
exception_stub 27, 0
exception_stub 28, 0
exception_stub 29, 1
exception_stub 30, 1
exception_stub 31, 0

exception_common:
        movq (%rsp), %rdi    // vector
        movq 8(%rsp), %rsi   // error code
        movq 16(%rsp), %rdx  // rip
        andq $~0xF, %rsp
        call vm_exception
        jmp vm_shutdown

        .section .rodata
shutdown_text:
        .ascii "Shutdown"

        .balign 8
gdt:
        .quad 0
        .quad 0x00AF9A000000FFFF  // 0x08: 64-bit code
        .quad 0x00CF92000000FFFF  // 0x10: data
gdt_end:
gdt_pointer:
        .word gdt_end - gdt - 1
        .long gdt

        .balign 8
exception_stubs:
        .irp vector, 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28,29,30,31
        .quad exception_\vector
        .endr

idt_pointer:
        .word idt_end - idt - 1
        .quad idt

        .section .bss
        .balign 4096
pml4:
        .skip 4096
pdpt:
        .skip 4096
page_dirs:
        .skip 4 * 4096
idt:
        .skip 32 * 16
idt_end:
        .balign 16
stack:
        .skip STACK_SIZE
stack_top:
        .section .note.GNU-stack, "", @progbits
