// Words of in-line assembly text: the assembler's own keyword table tells
// mnemonics and keywords from names.
#include <cstring>

#include "asops.h"
#include "k18.h"

int16_t kwToken(const char *word, uint64_t *value)
{
    if (!word)
        return -1;
    // In-line text is outside input: a word that does not fit is no
    // keyword, and nothing is copied past the buffer.
    const size_t n = strnlen(word, K18_KEYWORD_MAX + 1);
    if (n > K18_KEYWORD_MAX)
        return -1;
    char folded[K18_KEYWORD_MAX + 1];
    for (size_t k = 0; k < n; k++) {
        const char c = word[k];
        folded[k] = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    folded[n] = '\0';
    uint64_t v = 0;
    const uint16_t token = ops_keyword(folded, n, &v);
    if (token == TK_NONE)
        return -1;
    if (value)
        *value = v;
    return static_cast<int16_t>(token);
}
