// State the message issuer shares with the printer.
#pragma once
#include "alert.h"

struct alert_where_t {
    alert_location_t loc;
    int noline; // file shown as "Non line specific message", no line
    int noloc;  // no file, line or column
    int saved_errno;
};
extern alert_where_t alert_where;

// Templates from the environment, else the built-in defaults.
void alert_formats_from_env();
void alert_printer_reset();
// Clears the output line before a message is printed into it.
void alert_line_clear();

// Message numbers of a catalogue lie in 0..ALERT_MAX_NUMBER.
constexpr unsigned ALERT_MAX_NUMBER = 10000;
// The kind table (the first catalogue loaded), loading it when needed.
const vec_t *alert_kind_table();
// Clears the state stack and the -Werror settings.
void alert_control_reset();
