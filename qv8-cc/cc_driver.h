// What the option-style drivers (qv8-cc, zep-as, qv8-ar) share when they
// start the program that does their work.
#pragma once

// The three templates (with file, line and column) that the option-style
// drivers report in and hand to every program they start through the
// environment.
extern const char *const cc_errFormat;
extern const char *const cc_warnFormat;
extern const char *const cc_msgFormat;
// Loads the English messages, switches this process to the templates (where
// the environment gives none) and puts them into the environment.
void cc_setupMessages();
// The first of dir/name and the version directory's bin/name that exists
// (name with ".exe" on DOS-style hosts); fatal 2045 with the name when
// neither does.
const char *cc_findProgram(const char *dir, const char *name);
