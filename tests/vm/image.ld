/* A flat image loaded at 1 MiB. The Multiboot header must sit in the first 8 KiB, so it
   goes first; everything up to __load_end is in the file, .bss only in memory. */
OUTPUT_FORMAT("elf64-x86-64")
ENTRY(_start)

SECTIONS
{
    . = 0x100000;
    __image_start = .;
    .text : {
        KEEP(*(.multiboot))
        *(.text.boot)
        *(.text .text.*)
        *(.iplt)
    }
    .rodata : ALIGN(16) {
        *(.rodata .rodata.*)
    }
    .init_array : ALIGN(8) {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*) SORT_BY_INIT_PRIORITY(.ctors.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : ALIGN(16) {
        *(.data .data.* .data.rel.ro .data.rel.ro.*)
        *(.got .got.plt .igot.plt)
    }
    __load_end = .;
    .bss : ALIGN(4096) {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        __bss_end = .;
    }
    /* Nothing here applies relocations, so there must be none left to apply. */
    .rela.dyn : {
        *(.rela.*)
    }
    ASSERT(SIZEOF(.rela.dyn) == 0, "the image needs relocating at run time")
    /* No unwinding without exceptions; the rest are notes the loader never sees. */
    /DISCARD/ : {
        *(.eh_frame .eh_frame_hdr .comment .note .note.* .fini_array .fini_array.* .dtors)
    }
}
