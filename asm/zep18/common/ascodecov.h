// Code-coverage mode: the instrumented program's note psects
// "codecov_info" and "codecov_info_hdr" switch it on for the run.
#pragma once

struct as_symbol_t;

bool codecov_isPsect(const as_symbol_t *psect);
bool codecov_isInfoPsect(const as_symbol_t *psect);
bool codecov_isInfoHdrPsect(const as_symbol_t *psect);
bool codecov_mode();

// Off again, for tests.
void codecov_reset();
