// File helpers of the object file library.
#pragma once

// Copies source over destination in text mode, 512 bytes at a time. 1 on
// success; 0 when a name is null, the names are equal, a file cannot be
// opened, a write is short or a close fails.
int copyfile(const char *source, const char *destination);
