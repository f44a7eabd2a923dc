subtitle "Veltrona Lumora QV8 C Compiler v2.50 build 20240725155939 Og9s "

pagewidth 120

	processor	ZEP18F452
include "inc/zep18f452.cgen.inc"
