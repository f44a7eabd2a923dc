/*
 * Builds the short form by hashing the prefix and the name as one message, and matches a long name
 * against a short one by shortening the long one first.
 */
#include "shortname.h"

#include <cstdint>
#include <cstring>

#include "shahash.h"
#include "stringcache.h"

const char shortname_prefix[33] = "QV8 long-name shortening prefix!";

const char *shortenName(const char *name)
{
    sha256_ctx_t ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, shortname_prefix, 32);
    sha256_update(&ctx, name, strlen(name));
    uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_final(&ctx, digest);
    return strcache_printf("_S%-18.18s", sha256_hex(digest));
}

namespace {
bool isShortForm(const char *s)
{
    return s[0] == '_' && s[1] == 'S' && strlen(s) == SHORTNAME_LENGTH;
}
} // namespace

bool shortNameEqual(const char *a, const char *b)
{
    if (!a || !b)
        return false;
    const bool sa = isShortForm(a), sb = isShortForm(b);
    // Two short forms, or two long names, skip the hashing and are compared as they stand.
    if (sa != sb)
        return strcmp(sa ? a : b, shortenName(sa ? b : a)) == 0;
    return strcmp(a, b) == 0;
}
