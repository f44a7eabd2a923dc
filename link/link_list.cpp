// The relocatable listing update of pass 2: the listing text is copied and
// each printed value that depends on relocation is printed relocated.
#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "alert.h"
#include "link.h"
#include "objreloc.h"
#include "osdep_path.h"

namespace {

// A LISTRELOC record names an input listing and an output. link_doListreloc points the shared
// reader in L at the input listing, so link_rdheader and link_rdrecord serve it as they serve an
// object, and puts the object's state back afterwards. listRecords copies text records and hands
// each relocation entry to relocateValue, which borrows L.text as a four-byte scratch area.
// Everything printed passes through listWrite into L.listText, which is emptied to L.listOut as it
// fills and once more at the end.
link_state_t &L = link_state;

enum { LIST_BUFFER = 28672 };

void listWrite(const char *data, size_t n)
{
    // With 28000 bytes held, 700 more would pass 28671, so the held text is written first. A piece
    // larger than the buffer is still appended whole once the buffer is empty.
    if (L.listText.size() && L.listText.size() + n > LIST_BUFFER - 1) {
        if (fwrite(L.listText.data(), 1, L.listText.size(), L.listOut) != L.listText.size())
            alert(413, L.listOutName.c_str());
        L.listText.clear();
    }
    L.listText.append(data, n);
}

// The listing's input, read whole.
bool readAll(FILE *f, std::vector<uint8_t> &out)
{
    uint8_t buf[LIST_BUFFER];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;)
        out.insert(out.end(), buf, buf + n);
    return !ferror(f);
}

std::string dirOf(const std::string &path)
{
    // The separator is kept, so "a/b.obj" gives "a/" and a file name can be appended directly. A
    // bare name gives an empty string.
    const size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

// One LR_RELOC entry's 4-byte field relocated and printed by its digits.
void relocateValue(const uint8_t *field, uint8_t offset, uint8_t type, uint8_t digits, const uint8_t *expr,
                   const uint8_t *end, const uint8_t **next)
{
    // The field is set up as if it were a text record of its own, so the fixup used for object
    // text can work on it. This overwrites the object's text, which link_doListreloc has saved.
    L.text.assign(field, field + 4);
    L.textStart = L.unwritten = L.relocEnd = 0;
    L.textLen = 4;
    L.nameLen = 0;
    L.haveText = true;
    uint32_t value = 0;
    // When the expression cannot be evaluated, the field is printed with the value it came with.
    if (link_cxEval(expr, end, offset, type, &value, next)) {
        // A relative value is the distance from the field: 0x120 with textLoc 0x100 and offset 2
        // becomes 0x1E.
        if (OBJ_RELOC_KIND_OF(type) == OBJ_RELOC_REL_COMPLEX)
            value -= L.textLoc + offset;
        link_fixup(offset, type, value, 0, "psect", "", nullptr);
    }
    const uint8_t *f = L.text.data();
    char out[16] = "";
    switch (digits) {
    case 1: snprintf(out, sizeof out, "%1.1X", f[0] & 0xFu); break;
    case 2: snprintf(out, sizeof out, "%2.2X", unsigned(f[0])); break;
    case 3: snprintf(out, sizeof out, "%3.3X", link_get16(f) & 0xFFFu); break;
    case 4: snprintf(out, sizeof out, "%4.4X", unsigned(link_get16(f))); break;
    case 5: case 6: case 7: case 8: {
        const uint32_t v = link_get32(f);
        // Five digits give the mask 0xFFFFF. Eight are handled apart because shifting a 32-bit
        // value by 32 is undefined.
        const uint32_t mask = digits == 8 ? 0xFFFFFFFFu : (1u << (4 * digits)) - 1;
        snprintf(out, sizeof out, "%*.*X", int(digits), int(digits), v & mask);
        break;
    }
    default: break;
    }
    listWrite(out, strlen(out));
}

void listRecords(const std::string &inName)
{
    bool skip = false;
    while (link_rdheader()) {
        const uint8_t t = L.rectype;
        // A record of another type ends the listing; it is stepped over first, so the reader stays
        // at a record boundary.
        if (t != OBJ_REC_LR_TEXT && t != OBJ_REC_LR_RELOC && t != OBJ_REC_CONDEXPR && t != OBJ_REC_IDENT) {
            link_skiprec();
            break;
        }
        if (L.reclen > OBJ_REC_WRITE_MAX) {
            alert(506, 3, int(L.reclen));
            link_skiprec();
            continue;
        }
        if (!link_rdrecord(L.rec))
            break;
        if (t == OBJ_REC_IDENT)
            continue;
        if (t == OBJ_REC_CONDEXPR) {
            // The sense of the object's conditions: 0 starts skipping.
            uint32_t r = 1;
            const uint8_t *next;
            // A later condition that is not zero ends the skipping. If evaluation fails, the
            // earlier state stays.
            if (link_cxEval(L.rec, L.rec + L.reclen, 0, OBJ_RELOC_TYPESIZE(OBJ_RELOC_COMPLEX, 4), &r, &next))
                skip = r == 0;
            continue;
        }
        // Tested after the record is read, so skipped records are still consumed and conditions
        // among them are still seen.
        if (skip)
            continue;
        if (t == OBJ_REC_LR_TEXT) {
            listWrite(reinterpret_cast<const char *>(L.rec), L.reclen);
            continue;
        }
        const uint8_t *p = L.rec, *end = L.rec + L.reclen;
        // An entry is a 4-byte field, offset, type and digit count, then an expression whose end
        // is learned by evaluating it. Bytes left over that cannot form an entry are reported
        // below.
        while (end - p >= 7) {
            const uint8_t *field = p, offset = p[4], type = p[5], digits = p[6];
            p += 7;
            relocateValue(field, offset, type, digits, p, end, &p);
        }
        if (p != end)
            alert(382, int(t), int(L.reclen));
    }
    (void)inName;
}

} // namespace

// A listing must be open, because listWrite may empty its buffer to L.listOut. The count kept here
// decides whether link_doListreloc gives its closing alert.
void link_listOverflow(uint32_t content, int bytes)
{
    const alert_msg_t m = alert_lookup(2090);
    char text[1024];
    snprintf(text, sizeof text, m.text ? m.text : "", static_cast<unsigned long>(content), bytes,
             bytes == 1 ? "" : "s");
    const std::string line = "\n" + std::string(17, ' ') + text + std::string(17, ' ');
    listWrite(line.data(), line.size());
    L.listEntries++;
}

void link_doListreloc()
{
    // The record is read even when listings are turned off, so that the object's reader moves past
    // it.
    if (!link_rdrecord(L.rec))
        return;
    link_rd_t r = link_rd_begin();
    const char *in = link_rd_str(&r), *out = in ? link_rd_str(&r) : nullptr;
    if (!in || !out || L.opt.norlf || L.opt.R)
        return;
    // Copied because in and out point into L.rec, which the listing's own records overwrite.
    std::string inName = in, outName = out;
    FILE *fin = fopen(inName.c_str(), "rb");
    if (!fin) {
        // A name that does not open as given is tried beside the object, and the output then goes
        // to that directory too.
        const std::string dir = dirOf(L.curInput ? L.curInput : "");
        if (!dir.empty() && (fin = fopen((dir + inName).c_str(), "rb"))) {
            inName = dir + inName;
            outName = dir + outName;
        } else {
            alert(524, in);
            return;
        }
    }
    std::vector<uint8_t> bytes;
    const bool readOk = readAll(fin, bytes);
    fclose(fin);
    if (!readOk) {
        alert(524, inName.c_str());
        return;
    }
    // Written beside the old listing and renamed over it when complete, so a
    // failed or stopped run never leaves half a listing.
    osd_output_t listFile;
    FILE *fout = osd_output_open(&listFile, outName.c_str(), "w");
    if (!fout) {
        alert(524, outName.c_str());
        return;
    }
    // The object's reading and its text wait while the listing is read.
    const uint8_t *savedIn = L.in;
    const size_t savedSize = L.inSize, savedPos = L.inPos;
    const bool savedEnded = L.moduleEnded;
    const uint32_t savedCount = L.recCount;
    const char *savedInput = L.curInput;
    const std::vector<uint8_t> savedText = L.text;
    const bool savedHave = L.haveText;
    const uint16_t savedLen = L.textLen, savedNameLen = L.nameLen;
    const size_t savedStart = L.textStart, savedUnwritten = L.unwritten, savedEnd = L.relocEnd;
    link_recflush(); // a pending RELOC takes the text before it
    L.in = bytes.data();
    L.inSize = bytes.size();
    L.inPos = 0;
    L.moduleEnded = false;
    L.recCount = 0;
    L.curInput = inName.c_str();
    L.listing = true;
    L.listOut = fout;
    L.listOutName = outName;
    L.listText.clear();
    // Counted afresh for each listing; the sum over all of them is kept in listTotal.
    L.listEntries = 0;
    listRecords(inName);
    L.listing = false;
    // What is still buffered must be written before the commit puts the file in place.
    if (!L.listText.empty() && fwrite(L.listText.data(), 1, L.listText.size(), fout) != L.listText.size())
        alert(413, L.listOutName.c_str());
    L.listText.clear();
    if (!osd_output_commit(&listFile))
        alert(413, L.listOutName.c_str());
    L.listOut = nullptr;
    // L.in still points into the local bytes vector, so it has to be put back before this function
    // returns.
    L.in = savedIn;
    L.inSize = savedSize;
    L.inPos = savedPos;
    L.moduleEnded = savedEnded;
    L.recCount = savedCount;
    L.curInput = savedInput;
    L.text = savedText;
    L.haveText = savedHave;
    L.textLen = savedLen;
    L.nameLen = savedNameLen;
    L.textStart = savedStart;
    L.unwritten = savedUnwritten;
    L.relocEnd = savedEnd;
    // Reading the listing's headers changed the type; the object's current record is this one
    // again.
    L.rectype = OBJ_REC_LISTRELOC;
    if (L.listEntries)
        alert_noline(2091, outName.c_str());
    L.listTotal += L.listEntries;
}
