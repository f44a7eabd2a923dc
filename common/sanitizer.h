// Whether AddressSanitizer instruments this build: it brings its own
// malloc, and its leak checker looks for pointers only in heap blocks, so
// memory mapped by hand is taken from the heap instead.
#pragma once
#if defined(__SANITIZE_ADDRESS__)
#define QV8_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QV8_ADDRESS_SANITIZER 1
#endif
#endif
