#include "fileid.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qvdebug.h"
#include "stringcache.h"

int copyfile(const char *source, const char *destination)
{
    if (!source || !destination)
        return 0;
    db_printf("source file \"%s\", destination \"%s\"", source, destination);
    if (!strcmp(source, destination)) {
        db_puts("source and destination files seem to be the same");
        return 0;
    }
    FILE *in = fopen(strcache_native_path(source), "r");
    if (!in) {
        db_printf("could not open source file \"%s\", error: %d", source, errno);
        return 0;
    }
    FILE *out = fopen(strcache_native_path(destination), "w");
    if (!out) {
        db_printf("could not open destination file \"%s\", error: %d", destination, errno);
        fclose(in);
        return 0;
    }
    char block[512];
    size_t n;
    while ((n = fread(block, 1, sizeof block, in)) > 0)
        if (fwrite(block, 1, n, out) != n) {
            db_puts("error copying file");
            fclose(in);
            fclose(out);
            return 0;
        }
    // A read error would otherwise pass for the end of the source.
    if (ferror(in)) {
        db_puts("error copying file");
        fclose(in);
        fclose(out);
        return 0;
    }
    if (fclose(in)) {
        db_printf("could not close source file \"%s\", error: %d", source, errno);
        fclose(out);
        return 0;
    }
    if (fclose(out)) {
        db_printf("could not close destination file \"%s\", error: %d", destination, errno);
        return 0;
    }
    db_printf("file \"%s\" was successfully %s to \"%s\"", source, "copied", destination);
    return 1;
}
