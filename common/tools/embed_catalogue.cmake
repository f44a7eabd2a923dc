# Writes the catalogue source IN as the C++ constant of the built-in
# catalogue into OUT, with the catalogue's version number VERSION.
file(READ ${IN} text)
string(FIND "${text}" ")qv8cat\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw-string delimiter")
endif()
file(WRITE ${OUT}.tmp
  "// Generated from alert_catalogue.txt; edit that file instead.\n"
  "#include \"alert.h\"\n\n"
  "extern const char alert_builtin_catalogue[] = R\"qv8cat(${text})qv8cat\";\n"
  "extern const long long alert_builtin_version = ${VERSION}LL;\n")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
