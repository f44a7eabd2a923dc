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
