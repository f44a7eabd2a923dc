/*
 * Keeps a sparse memory image as 256-byte rows of data and flags, and carries out the stores,
 * merges, searches, checksums and fills that work on it. A two-level directory maps address >> 8
 * to a row, and a second directory of the same shape maps it to the notes. Single stores and runs
 * meet in store_in_row, which decides from the flags whether a byte is taken, refused or taken
 * with a warning. Newly defined bytes are then reported to add_defined, which keeps the byte count
 * and the lowest and highest address. Ranges are walked row by row through dir_next and dir_prev,
 * so holes cost little. Failures are pushed on the error stack, and most returned values are
 * ambiguous without it.
 */
#include "hexdata.h"
#include "sanitizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

#include "alloc.h"
#include "ckspec.h"
#include "fill_spec.h"
#include "serial_spec.h"
#include "vector.h"
#include "freecache.h"
#include "qvdebug.h"
#include "shahash.h"


namespace {

// A row index is the address without its low 8 bits; its upper bits choose a directory page and
// its low 12 bits a slot in it. Address 0x12345678 has row 0x123456, hence page 0x123 and slot
// 0x456.
constexpr unsigned page_bits = 12;
constexpr uint32_t page_size = 1u << page_bits;
constexpr uint32_t page_mask = page_size - 1;
// Enough pages for every 32-bit row index. The code narrows addr >> 8 to 32 bits, so
// HEX_ADDR_LIMIT must not exceed 2^40.
constexpr uint32_t max_pages = 1u << (32 - page_bits);
// Multiplying a byte mask by this repeats it in all eight bytes of a word, so 0x02 becomes
// 0x0202020202020202.
constexpr uint64_t ones = 0x0101010101010101ull;

// Shared by every image; released rows are recycled rather than freed.
freecache_t *row_pool;
freecache_t *note_pool;
constexpr uint32_t pool_keep = UINT32_MAX;

// New rows are carved from blocks of 2 MiB that the kernel may back with
// huge pages: reading a big image then costs a few page faults instead of
// one per 4 KiB, which otherwise took most of the time. Rows are never
// handed back to the allocator, so the pools keep every released one.
constexpr size_t slab_size = size_t(2) << 20;
// The part of a block not handed out yet. Both pointers start as NULL, so the first request finds
// no room and maps a block.
struct slab_t {
    char *next = nullptr;
    char *end = nullptr;
};
// One slab per kind of row, so each block is cut into pieces of a single size. A rest too small
// for one more piece is given up when the next block is mapped.
slab_t row_slab, note_slab;

// Takes a released object if the pool has one, else cuts the next piece off the slab. Callers look
// at the flags of a new row at once, so it has to arrive zeroed, as fresh anonymous mappings do.
void *slab_alloc(slab_t &slab, freecache_t *pool)
{
    if (!freecache_isEmpty(pool))
        return freecache_alloc(pool);
#ifdef QV8_ADDRESS_SANITIZER
    // The leak checker looks for pointers in heap blocks, not in mapped
    // slabs: a note array held by a row would look lost.
    (void)slab;
    return alloc_zeroed(pool->obj_size);
#endif
    const size_t size = pool->obj_size;
    if (static_cast<size_t>(slab.end - slab.next) < size) {
        // Twice the size, so that an aligned block lies inside.
        void *p = mmap(nullptr, 2 * slab_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        // Without a mapping the row comes from the heap instead. Mixing the two sources is
        // harmless because the code here gives rows back to the pool and does not free or unmap
        // them one by one.
        if (p == MAP_FAILED)
            return alloc_zeroed(size);
        auto *raw = static_cast<char *>(p);
        // Rounds up to the next multiple of 2 MiB: raw = 0x300000 gives base = 0x400000. The
        // mapping then ends at 0x700000, and the parts 0x300000..0x3FFFFF and 0x600000..0x6FFFFF
        // are given back.
        auto *base = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(raw) + slab_size - 1) & ~(slab_size - 1));
        // An already aligned mapping has no head to cut off, and munmap refuses a length of 0. The
        // tail needs no such test: base lies less than 2 MiB above raw, so something is left
        // behind the block.
        if (base > raw)
            munmap(raw, static_cast<size_t>(base - raw));
        munmap(base + slab_size, static_cast<size_t>(raw + 2 * slab_size - (base + slab_size)));
        // The result is ignored because this is a hint; the block works the same with small pages.
        madvise(base, slab_size, MADV_HUGEPAGE);
        slab.next = base;
        slab.end = base + slab_size;
    }
    void *obj = slab.next;
    // Pieces follow one another without padding. Their alignment comes from the aligned base and
    // from object sizes that are multiples of it.
    slab.next += size;
    return obj;
}

// ---- row directory -------------------------------------------------------

// A page of the directory holds only as many row pointers as its highest
// row needs (from 16, doubling up to page_size), its capacity in the word
// before them: an image of a few rows, such as the text of a small psect,
// then costs a few hundred bytes rather than a 32 KiB page.
constexpr uint32_t page_first_cap = 16;

// The page pointer addresses slot 0, and the word at index -1 holds the capacity as an integer
// cast to a pointer. It is no address and must not be followed.
uint32_t page_cap(void **page)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(page[-1]));
}

// The allocation starts one word before slot 0, at the capacity, so that is the pointer to free.
void page_free(void **page)
{
    if (page)
        free(page - 1);
}

// The page, grown (or made) to hold index i.
void **page_fit(void **page, uint32_t i)
{
    // The page may move when it grows, so the caller must store the returned pointer in place of
    // its own.
    const uint32_t cap = page ? page_cap(page) : 0;
    if (i < cap)
        return page;
    // Doubles until i fits: a new page asked for slot 100 goes 16, 32, 64, 128. Since i is below
    // page_size, itself 16 doubled eight times, the capacity does not pass page_size.
    uint32_t want = cap ? cap : page_first_cap;
    while (want <= i)
        want *= 2;
    // One extra word for the capacity. Slots beyond the old ones are not written here, so the
    // directory relies on alloc_array handing out zeroed memory; a stray value would be taken for
    // a row.
    auto **grown = static_cast<void **>(alloc_array(want + 1u, sizeof(void *)));
    grown[0] = reinterpret_cast<void *>(uintptr_t{want});
    if (page) {
        memcpy(grown + 1, page, cap * sizeof(void *));
        page_free(page);
    }
    return grown + 1;
}

// Returns the row or NULL. The last row found is remembered, so that walking neighbouring
// addresses looks up the directory once per row.
void *dir_get(const hex_rowdir_t *dir, uint32_t idx)
{
    if (dir->rd_last && dir->rd_lastIndex == idx)
        return dir->rd_last;
    uint32_t p = idx >> page_bits;
    // A row can be missing in three ways before its slot is even read: the page table is too
    // short, the page was never made, or the page is too short for the slot.
    if (p >= dir->rd_pageCount || !dir->rd_pages[p] || (idx & page_mask) >= page_cap(dir->rd_pages[p]))
        return nullptr;
    void *row = dir->rd_pages[p][idx & page_mask];
    // A miss is not remembered, so a row made later under the same index is found.
    if (row) {
        // The cache is not part of the image's value.
        auto *d = const_cast<hex_rowdir_t *>(dir);
        // Even a lookup in a const image writes these two fields, so reads of one image from
        // several threads need a lock.
        d->rd_last = row;
        d->rd_lastIndex = idx;
    }
    return row;
}

// Enters a row, growing first the page table and then the page. It does not look at the old slot,
// so a row already there would be lost; dir_make calls it after dir_get found none.
void dir_set(hex_rowdir_t *dir, uint32_t idx, void *row)
{
    uint32_t p = idx >> page_bits;
    if (p >= dir->rd_pageCount) {
        // Doubles the table, or goes straight to p + 1 if that is more: with 16 pages, p = 20
        // gives 32 and p = 40 gives 41. The 64-bit arithmetic keeps the doubling from wrapping.
        uint64_t count = 2ull * dir->rd_pageCount;
        if (count < p + 1ull)
            count = p + 1ull;
        if (count < 16)
            count = 16;
        // The cap still covers p, because a 32-bit index gives at most page max_pages - 1.
        if (count > max_pages)
            count = max_pages;
        auto **pages = static_cast<void ***>(alloc_array(count, sizeof(void **)));
        if (dir->rd_pageCount)
            memcpy(pages, dir->rd_pages, dir->rd_pageCount * sizeof(void **));
        free(dir->rd_pages);
        dir->rd_pages = pages;
        dir->rd_pageCount = static_cast<uint32_t>(count);
    }
    dir->rd_pages[p] = page_fit(dir->rd_pages[p], idx & page_mask);
    dir->rd_pages[p][idx & page_mask] = row;
    // The new row is usually the next one asked for, so it goes into the cache at once.
    dir->rd_last = row;
    dir->rd_lastIndex = idx;
}

// Hands the rows to the pool and frees the pages and the table. Rows are not looked into, so note
// rows must have passed through noterows_release before.
void dir_release(hex_rowdir_t *dir, freecache_t *pool)
{
    for (uint32_t p = 0; p < dir->rd_pageCount; p++) {
        void **page = dir->rd_pages[p];
        if (!page)
            continue;
        for (uint32_t i = 0; i < page_cap(page); i++)
            if (page[i])
                freecache_release(pool, page[i]);
        page_free(page);
    }
    free(dir->rd_pages);
    // Also forgets the cached row, which now belongs to the pool and would otherwise still be
    // found by dir_get.
    memset(dir, 0, sizeof *dir);
}

// The first row at an index in idx..last; idx is left at its index.
void *dir_next(const hex_rowdir_t *dir, uint64_t &idx, uint64_t last)
{
    // The index is 64 bits wide, so stepping past row 0xFFFFFFFF ends the loop instead of starting
    // again at 0. After a NULL result idx has moved on and means nothing.
    while (idx <= last) {
        uint64_t p = idx >> page_bits;
        if (p >= dir->rd_pageCount)
            return nullptr;
        void **page = dir->rd_pages[p];
        // The last row index of this page, cut to the range.
        uint64_t end = ((p + 1) << page_bits) - 1;
        if (end > last)
            end = last;
        // The scan stops at the page's capacity, since there are no slots behind it.
        if (page)
            for (uint64_t stop = std::min(end, (p << page_bits) + page_cap(page) - 1); idx <= stop; idx++)
                if (page[idx & page_mask])
                    return page[idx & page_mask];
        // Goes on at the next page. A missing page is passed in one step, which skips 4096 rows or
        // 1 MiB of addresses.
        idx = end + 1;
    }
    return nullptr;
}

// The last row at an index in first..idx; idx is left at its index.
void *dir_prev(const hex_rowdir_t *dir, uint64_t &idx, uint64_t first)
{
    // With no pages, top below would wrap round to the largest value and the clamp would let the
    // table be read.
    if (dir->rd_pageCount == 0)
        return nullptr;
    uint64_t top = (uint64_t(dir->rd_pageCount) << page_bits) - 1;
    // Nothing lies above the last page, so the search starts there at the latest. If that is below
    // first, the loop is not entered.
    if (idx > top)
        idx = top;
    while (idx >= first) {
        uint64_t p = idx >> page_bits;
        uint64_t start = p << page_bits;
        if (start < first)
            start = first;
        // i starts one above the highest candidate and is lowered after the comparison, so slot
        // start is still tested and i does not pass below 0 when start is 0.
        if (void **page = dir->rd_pages[p])
            for (uint64_t i = std::min(idx, (p << page_bits) + page_cap(page) - 1) + 1; i-- > start;)
                if (page[i & page_mask]) {
                    idx = i;
                    return page[i & page_mask];
                }
        // The lowest page of the range is done. Testing for 0 as well keeps start - 1 from
        // wrapping.
        if (start == 0 || start == first)
            return nullptr;
        idx = start - 1;
    }
    return nullptr;
}

// ---- flag scans ----------------------------------------------------------

uint64_t load8(const uint8_t *p)
{
    // The copy allows any alignment. Byte order does not matter to the callers, which compare
    // every byte with the same mask or count bits.
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}

// The first index in from..to whose flags meet mask, or -1. Eight flags are
// tested at once where they are clear.
int flags_first(const uint8_t *flags, unsigned from, unsigned to, uint8_t mask)
{
    unsigned i = from;
    // An empty span, from above to, gives -1; hex_delete relies on this after a hit at index 255.
    while (i <= to) {
        // Takes eight flags at once when they start at a multiple of 8 and end within the span.
        // For 3..20 that is 3 to 7 singly, 8 to 15 as one word and 16 to 20 singly. A word with a
        // hit is gone through byte by byte to find which one it was.
        if ((i & 7) == 0 && i + 7 <= to && !(load8(flags + i) & (mask * ones))) {
            i += 8;
            continue;
        }
        if (flags[i] & mask)
            return static_cast<int>(i);
        i++;
    }
    return -1;
}

// The mirror of flags_first: the last index in from..to whose flags meet mask, or -1.
int flags_last(const uint8_t *flags, unsigned from, unsigned to, uint8_t mask)
{
    for (unsigned i = to + 1; i-- > from;) {
        if ((i & 7) == 7 && i >= from + 7 && !(load8(flags + i - 7) & (mask * ones))) {
            // With the decrement in the loop head this makes a step of eight: at i = 15 the word
            // 8..15 is clear, i becomes 8 and the next round looks at 7.
            i -= 7;
            continue;
        }
        if (flags[i] & mask)
            return static_cast<int>(i);
    }
    return -1;
}

// One bit is counted per defined byte, which holds as long as HEX_DEFINED is a single bit.
unsigned count_defined(const uint8_t *flags)
{
    unsigned n = 0;
    for (unsigned i = 0; i < 256; i += 8)
        n += __builtin_popcountll(load8(flags + i) & (HEX_DEFINED * ones));
    return n;
}

// The first address in first..last whose flags meet mask.
bool scan_first(const hexdata_t *img, uint64_t first, uint64_t last, uint8_t mask, uint64_t &found)
{
    uint64_t idx = first >> 8;
    const uint64_t last_idx = last >> 8;
    while (auto *row = static_cast<const hex_row_t *>(dir_next(&img->hex_rows, idx, last_idx))) {
        // The first and last row are scanned in part, those between them whole. For 0x1F0..0x305
        // this is 0xF0..255 of row 1, all of row 2 and 0..5 of row 3.
        unsigned from = idx == first >> 8 ? first & 255 : 0;
        unsigned to = idx == last_idx ? last & 255 : 255;
        int i = flags_first(row->hr_flags, from, to, mask);
        if (i >= 0) {
            // Written on a hit and left alone otherwise, so a caller must look at the result
            // before using it.
            found = idx << 8 | unsigned(i);
            return true;
        }
        idx++;
    }
    return false;
}

// The last address in first..last whose flags meet mask, found by walking the rows downwards. As
// in scan_first, found is left alone when there is none.
bool scan_last(const hexdata_t *img, uint64_t first, uint64_t last, uint8_t mask, uint64_t &found)
{
    uint64_t idx = last >> 8;
    const uint64_t first_idx = first >> 8;
    while (auto *row = static_cast<const hex_row_t *>(dir_prev(&img->hex_rows, idx, first_idx))) {
        unsigned from = idx == first_idx ? first & 255 : 0;
        unsigned to = idx == last >> 8 ? last & 255 : 255;
        int i = flags_last(row->hr_flags, from, to, mask);
        if (i >= 0) {
            found = idx << 8 | unsigned(i);
            return true;
        }
        // Stops before the decrement, since a range starting in row 0 would wrap idx round.
        if (idx == first_idx)
            break;
        idx--;
    }
    return false;
}

// ---- rows and bytes ------------------------------------------------------

// The row holding addr, or NULL; addresses past the limit have none.
void *dir_at(const hex_rowdir_t *dir, uint64_t addr)
{
    // The limit must be tested before the cast, which would cut off high address bits and find an
    // unrelated low row.
    return addr < HEX_ADDR_LIMIT ? dir_get(dir, static_cast<uint32_t>(addr >> 8)) : nullptr;
}

// Finds or creates a row. The pool also selects the slab, so it has to be one of the two above. A
// row made here stays even if the store that asked for it is refused; the existence of a row says
// nothing about defined bytes, its flags do.
void *dir_make(hex_rowdir_t *dir, uint32_t idx, freecache_t *pool)
{
    void *row = dir_get(dir, idx);
    if (!row) {
        row = slab_alloc(pool == row_pool ? row_slab : note_slab, pool);
        dir_set(dir, idx, row);
    }
    return row;
}

hex_row_t *row_of(const hexdata_t *img, uint64_t addr)
{
    return static_cast<hex_row_t *>(dir_at(&img->hex_rows, addr));
}

hex_row_t *row_make(hexdata_t *img, uint32_t idx)
{
    return static_cast<hex_row_t *>(dir_make(&img->hex_rows, idx, row_pool));
}

hex_noterow_t *noterow_make(hexdata_t *img, uint32_t idx)
{
    return static_cast<hex_noterow_t *>(dir_make(&img->hex_notes, idx, note_pool));
}

// A note row has two forms: without an array all 256 addresses share hn_all, with one each address
// has its own entry.
void *noterow_get(const hex_noterow_t *notes, unsigned i)
{
    return notes->hn_notes ? notes->hn_notes[i] : notes->hn_all;
}

// Sets the notes of from..to within one row, splitting the row into an array when notes start to
// differ. While split, hn_differ counts the entries unlike hn_all, which tells cheaply when the
// row may be joined again.
void noterow_set(hex_noterow_t *notes, unsigned from, unsigned to, void *note)
{
    // A whole row needs no array, whatever it held before.
    if (from == 0 && to == 255) {
        free(notes->hn_notes);
        notes->hn_notes = nullptr;
        notes->hn_all = note;
        notes->hn_differ = 0;
        return;
    }
    if (!notes->hn_notes) {
        // Setting the note the row already has would split it for nothing.
        if (notes->hn_all == note)
            return;
        notes->hn_notes = static_cast<void **>(alloc_array(256, sizeof(void *)));
        for (unsigned i = 0; i < 256; i++)
            notes->hn_notes[i] = notes->hn_all;
        notes->hn_differ = 0;
    }
    for (unsigned i = from; i <= to; i++) {
        void *old = notes->hn_notes[i];
        // Adjusts the count by what this entry changes. With hn_all NULL, an entry going from NULL
        // to X adds 1, from X back to NULL takes 1 off, and from X to Y leaves it alone.
        notes->hn_differ += (note != notes->hn_all) - (old != notes->hn_all);
        notes->hn_notes[i] = note;
    }
    // A row set byte by byte (a fill, a serial) joins up again once its
    // notes agree, so that only rows of mixed notes keep the array.
    bool uniform = notes->hn_differ == 0;
    // When every entry differs from hn_all they may still agree among themselves, as after setting
    // X on each address of a NULL row in turn. This is the one count besides 0 where a comparison
    // can pay off.
    if (notes->hn_differ == 256) {
        uniform = true;
        for (unsigned i = 1; i < 256 && uniform; i++)
            uniform = notes->hn_notes[i] == notes->hn_notes[0];
    }
    if (uniform) {
        // The shared note must be read before its array is freed.
        notes->hn_all = notes->hn_notes[0];
        free(notes->hn_notes);
        notes->hn_notes = nullptr;
        notes->hn_differ = 0;
    }
}

// Gives dest an array of its own, since each row frees the one it holds. dest must not be src: its
// array is freed before the source is read.
void noterow_copy(hex_noterow_t *dest, const hex_noterow_t *src)
{
    free(dest->hn_notes);
    dest->hn_all = src->hn_all;
    dest->hn_notes = nullptr;
    dest->hn_differ = src->hn_differ;
    if (src->hn_notes) {
        dest->hn_notes = static_cast<void **>(alloc_array(256, sizeof(void *)));
        memcpy(dest->hn_notes, src->hn_notes, 256 * sizeof(void *));
    }
}

// The split note arrays, before their rows go back to the pool.
void noterows_release(hex_rowdir_t *dir)
{
    // Frees what dir_release would not see. The pointer is cleared too, so that a recycled row
    // does not point to a freed array.
    for (uint32_t p = 0; p < dir->rd_pageCount; p++)
        if (void **page = dir->rd_pages[p])
            for (uint32_t i = 0; i < page_cap(page); i++)
                if (auto *notes = static_cast<hex_noterow_t *>(page[i])) {
                    free(notes->hn_notes);
                    notes->hn_notes = nullptr;
                }
}

// A missing note row, or an address past the limit, reads as no note.
void *note_at(const hexdata_t *img, uint64_t addr)
{
    const auto *notes = static_cast<const hex_noterow_t *>(dir_at(&img->hex_notes, addr));
    return notes ? noterow_get(notes, addr & 255) : nullptr;
}

// Counts n newly defined bytes spanning first..last.
void add_defined(hexdata_t *img, uint64_t first, uint64_t last, uint64_t n)
{
    // In an empty image the old bounds mean nothing, so they are replaced rather than widened.
    if (img->hex_byteCount == 0) {
        img->hex_loAddr = first;
        img->hex_hiAddr = last;
    } else {
        if (first < img->hex_loAddr)
            img->hex_loAddr = first;
        if (last > img->hex_hiAddr)
            img->hex_hiAddr = last;
    }
    // n may be smaller than the span, when defined bytes lay between the new ones. They must be
    // counted once: callers pass in just those that were undefined before.
    img->hex_byteCount += n;
}

// One byte into its row; true in fresh when the byte was undefined before.
int store_in_row(hexdata_t *img, hex_row_t *row, uint64_t addr, uint8_t value, bool force, bool &fresh)
{
    // The order of the tests is the policy. A preserved byte refuses every store, even of the same
    // value. A defined byte accepts a plain store of its own value, clashes on another, and gives
    // way to a forced one. An undefined byte takes either.
    unsigned i = addr & 255;
    uint8_t f = row->hr_flags[i];
    fresh = false;
    if (f & HEX_PRESERVED) {
        hex_pushErrno(HEX_EPRESERVED, addr);
        return 0;
    }
    if (f & HEX_DEFINED) {
        if (!force) {
            if (row->hr_data[i] == value)
                return 1;
            hex_pushErrno(HEX_ECLASH, addr);
            return 0;
        }
        // Overwriting a forced byte is reported with the note it carries, but the store goes on.
        if (f & HEX_FORCED)
            hex_pushErrno(HEX_ECLOBBERED, addr, note_at(img, addr));
        row->hr_data[i] = value;
        row->hr_flags[i] = f | HEX_FORCED | HEX_DEFINED;
        return 1;
    }
    row->hr_data[i] = value;
    row->hr_flags[i] = f | HEX_DEFINED | (force ? HEX_FORCED : 0);
    // The caller must pass this on to add_defined; neither the count nor the bounds are touched
    // here.
    fresh = true;
    return 1;
}

// Stores a single byte and keeps count and bounds in step. Returns 0 with a record pushed when the
// byte is refused.
int store(hexdata_t *img, uint64_t addr, uint8_t value, bool force)
{
    if (addr >= HEX_ADDR_LIMIT) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    hex_row_t *row = row_make(img, static_cast<uint32_t>(addr >> 8));
    bool fresh;
    int ok = store_in_row(img, row, addr, value, force, fresh);
    if (fresh)
        add_defined(img, addr, addr, 1);
    return ok;
}

// Results and serials that may clobber overwrite defined bytes only; a
// byte they put on free memory is a plain one, so a later forced store
// over it is no clobbering.
int store_over(hexdata_t *img, uint64_t addr, uint8_t value, bool canClobber)
{
    // Without canClobber this is a plain store, so a defined byte of another value is a clash.
    // With it, force is used just where hex_hasByte finds something to overwrite.
    return store(img, addr, value, canClobber && hex_hasByte(img, addr));
}

// The last address of a run of count from addr, or false for an empty run;
// a run reaching past the top of the address space ends there.
bool run_last(uint64_t addr, uint64_t count, uint64_t &last)
{
    if (count == 0)
        return false;
    // Comparing count - 1 with the room left avoids the overflow that addr + count could cause. 4
    // bytes from 0x10 end at 0x13; 10 bytes from UINT64_MAX - 3 end at UINT64_MAX.
    last = count - 1 > UINT64_MAX - addr ? UINT64_MAX : addr + count - 1;
    return true;
}

// Clamps a range to the addresses an image can hold; false when none is left.
bool clamp(uint64_t first, uint64_t &last)
{
    if (last >= HEX_ADDR_LIMIT)
        last = HEX_ADDR_LIMIT - 1;
    return first <= last;
}

// last < first is an error except for the empty range first = last + 1.
bool bad_range(uint64_t first, uint64_t last, int &result)
{
    // Returns true when the caller should stop and return result, which is set in that case alone.
    // 0x100..0xFF is an empty range and succeeds with nothing done; 0x100..0xFE pushes HEX_EARG.
    if (last >= first)
        return false;
    if (first == last + 1) {
        result = 1;
    } else {
        hex_pushErrno(HEX_EARG);
        result = 0;
    }
    return true;
}

// The invariant behind the bounds: in an image with data they are in order, and the span between
// them has room for the bytes counted.
void check_bounds(const hexdata_t *img)
{
    DB_ASSERT(img->hex_byteCount == 0 || img->hex_loAddr <= img->hex_hiAddr);
    DB_ASSERT(img->hex_byteCount == 0 || img->hex_byteCount <= img->hex_hiAddr - img->hex_loAddr + 1);
}

} // namespace

// ---- image ---------------------------------------------------------------

hexdata_t *hex_new()
{
    // The pools are made with the first image. Rows are created for an image, so the pools exist
    // before anything is taken from them.
    if (!row_pool) {
        row_pool = freecache_new(sizeof(hex_row_t), pool_keep);
        note_pool = freecache_new(sizeof(hex_noterow_t), pool_keep);
    }
    // All zero is a valid empty image: no pages, no cached row and a count of 0.
    return static_cast<hexdata_t *>(alloc_zeroed(sizeof(hexdata_t)));
}

// Returns 0 whether or not there was an image, so the result tells nothing. The rows go back to
// the pool for other images.
int hex_free(hexdata_t *img)
{
    if (hex_isNull(img))
        return 0;
    hex_clear(img);
    free(img);
    return 0;
}

// Empties the image without regard to HEX_PRESERVED; reservations and notes go along with the
// bytes.
int hex_clear(hexdata_t *img)
{
    if (hex_isNull(img))
        return 0;
    dir_release(&img->hex_rows, row_pool);
    // Must come before the release of the note rows, which would otherwise reach the pool with
    // their arrays attached.
    noterows_release(&img->hex_notes);
    dir_release(&img->hex_notes, note_pool);
    img->hex_byteCount = 0;
    img->hex_loAddr = 0;
    img->hex_hiAddr = 0;
    return 1;
}

uint64_t hex_getByteCount(const hexdata_t *img)
{
    if (hex_isNull(img))
        return 0;
    return img->hex_byteCount;
}

namespace {
// Reads one of the two bounds, chosen by the member pointer. An empty image has none and gives 0
// with HEX_ENODATA, which a caller needs to tell from a real bound of 0.
uint64_t bound(const hexdata_t *img, uint64_t hexdata_t::*which)
{
    if (hex_isNull(img))
        return 0;
    if (img->hex_byteCount == 0) {
        hex_pushErrno(HEX_ENODATA);
        return 0;
    }
    return img->*which;
}
} // namespace

uint64_t hex_getLoAddr(const hexdata_t *img)
{
    return bound(img, &hexdata_t::hex_loAddr);
}

uint64_t hex_getHiAddr(const hexdata_t *img)
{
    return bound(img, &hexdata_t::hex_hiAddr);
}

// ---- reading -------------------------------------------------------------

int hex_hasByte(const hexdata_t *img, uint64_t addr)
{
    if (hex_isNull(img))
        return 0;
    // An address past the limit has no row and is simply not defined; no error is pushed.
    const hex_row_t *row = row_of(img, addr);
    return row && (row->hr_flags[addr & 255] & HEX_DEFINED);
}

int hex_anyByte(const hexdata_t *img, uint64_t addr, uint32_t count)
{
    if (hex_isNull(img))
        return 0;
    uint64_t last, found;
    // An empty run holds no byte and gives 0 silently, where hex_anyPreserved pushes HEX_EARG.
    if (!run_last(addr, count, last) || !clamp(addr, last))
        return 0;
    return scan_first(img, addr, last, HEX_DEFINED, found);
}

uint8_t hex_getByte(const hexdata_t *img, uint64_t addr)
{
    if (hex_isNull(img))
        return 0;
    const hex_row_t *row = row_of(img, addr);
    unsigned i = addr & 255;
    if (!row || !(row->hr_flags[i] & HEX_DEFINED)) {
        // The 0 returned could also be a stored value; the record is what tells them apart.
        hex_pushErrno(HEX_ENODATA);
        return 0;
    }
    return row->hr_data[i];
}

// Copies count bytes into a new buffer that belongs to the caller. A byte that is not defined
// pushes HEX_ENODATA and its place in the buffer is not written, so the buffer's initial content
// shows there.
uint8_t *hex_getBytes(const hexdata_t *img, uint64_t addr, uint64_t count)
{
    if (hex_isNull(img))
        return nullptr;
    auto *buf = static_cast<uint8_t *>(alloc_array(count, 1));
    for (uint64_t k = 0; k < count; k++) {
        uint64_t a = addr + k;
        // a < addr means that the sum wrapped past 2^64; without the test the low end of the image
        // would be read.
        const hex_row_t *row = a < addr ? nullptr : row_of(img, a);
        if (row && (row->hr_flags[a & 255] & HEX_DEFINED))
            buf[k] = row->hr_data[a & 255];
        else
            hex_pushErrno(HEX_ENODATA);
    }
    return buf;
}

// ---- storing -------------------------------------------------------------

int hex_putByteEx(hexdata_t *img, uint64_t addr, uint8_t value, bool force)
{
    if (hex_isNull(img))
        return 0;
    return store(img, addr, value, force);
}

int hex_putByte(hexdata_t *img, uint64_t addr, uint8_t value)
{
    return hex_putByteEx(img, addr, value, false);
}

int hex_putByteForced(hexdata_t *img, uint64_t addr, uint8_t value)
{
    return hex_putByteEx(img, addr, value, true);
}

// Stores a run and returns how many bytes were taken. A refused byte is reported and the rest
// still goes in, so the result can be below count. A byte already holding the same value counts as
// stored.
uint64_t hex_putBytesEx(hexdata_t *img, uint64_t addr, const uint8_t *data, uint64_t count, bool force)
{
    if (hex_isNull(img) || hex_isNull(data))
        return 0;
    uint64_t stored = 0;
    for (uint64_t k = 0; k < count;) {
        uint64_t a = addr + k;
        if (a < addr || a >= HEX_ADDR_LIMIT) {
            // The run went past the top of the address space.
            hex_pushErrno(HEX_EARG);
            k++;
            continue;
        }
        // The part of the run within one row, with the row looked up once.
        uint64_t n = 256 - (a & 255);
        // n is the part up to the end of the row: 100 bytes at 0x1F0 become 16 in the first row
        // and 84 in the next.
        if (n > count - k)
            n = count - k;
        hex_row_t *row = row_make(img, static_cast<uint32_t>(a >> 8));
        // Bytes that are all undefined and unreserved, the usual case of
        // reading, are copied in one go.
        const unsigned i0 = a & 255;
        // The flags of the whole part are gathered into one value, so a single test shows whether
        // any of them is set.
        uint8_t any = 0;
        for (uint64_t j = 0; j < n; j++)
            any |= row->hr_flags[i0 + j];
        if (!any) {
            memcpy(row->hr_data + i0, data + k, n);
            memset(row->hr_flags + i0, HEX_DEFINED | (force ? HEX_FORCED : 0), n);
            add_defined(img, a, a + n - 1, n);
            stored += n;
            k += n;
            continue;
        }
        // New bytes are gathered and reported once per row. Addresses rise, so the first new one
        // is the lower bound and the latest the upper.
        uint64_t fresh = 0, lo = 0, hi = 0;
        for (uint64_t j = 0; j < n; j++) {
            bool isNew;
            stored += store_in_row(img, row, a + j, data[k + j], force, isNew);
            if (isNew) {
                if (!fresh)
                    lo = a + j;
                hi = a + j;
                fresh++;
            }
        }
        if (fresh)
            add_defined(img, lo, hi, fresh);
        k += n;
    }
    return stored;
}

// Stores the whole run or nothing: false means that some byte had a flag set or the run does not
// fit, and that the image's bytes are unchanged. Apart from NULL arguments a refusal pushes no
// record, so the caller can fall back on another store.
bool hex_putFresh(hexdata_t *img, uint64_t addr, const uint8_t *data, uint32_t count)
{
    if (hex_isNull(img) || hex_isNull(data))
        return false;
    // Written as a subtraction because addr + count could wrap. Once this holds, the loops below
    // cannot run past the limit.
    if (addr >= HEX_ADDR_LIMIT || count > HEX_ADDR_LIMIT - addr)
        return false;
    if (!count)
        return true;
    const uint64_t last = addr + count - 1;
    if ((addr >> 8) == (last >> 8)) {
        // within one row, the usual case
        hex_row_t *row = row_make(img, static_cast<uint32_t>(addr >> 8));
        const unsigned i0 = unsigned(addr & 255);
        // All flags are checked before the first byte is written, to keep the promise of all or
        // nothing.
        for (unsigned k = 0; k < count; k++)
            if (row->hr_flags[i0 + k])
                return false;
        for (unsigned k = 0; k < count; k++) {
            row->hr_data[i0 + k] = data[k];
            row->hr_flags[i0 + k] = HEX_DEFINED;
        }
        add_defined(img, addr, last, count);
        return true;
    }
    // A first pass over all rows looks for flags, and a missing row is free by nature. (a | 255) +
    // 1 is the start of the next row: 0x1F0 leads to 0x200.
    for (uint64_t a = addr; a <= last; a = (a | 255) + 1)
        if (const hex_row_t *row = row_of(img, a)) {
            const unsigned to = (a >> 8) == (last >> 8) ? unsigned(last & 255) : 255;
            for (unsigned i = unsigned(a & 255); i <= to; i++)
                if (row->hr_flags[i])
                    return false;
        }
    for (uint64_t a = addr; a <= last; a = (a | 255) + 1) {
        hex_row_t *row = row_make(img, static_cast<uint32_t>(a >> 8));
        const unsigned to = (a >> 8) == (last >> 8) ? unsigned(last & 255) : 255;
        for (unsigned i = unsigned(a & 255); i <= to; i++) {
            // The row's base plus i is the address, and less addr it is the place in data. For a
            // run from 0x1F0, i = 5 in row 0x200 is data[21].
            row->hr_data[i] = data[(a & ~uint64_t(255)) + i - addr];
            row->hr_flags[i] = HEX_DEFINED;
        }
    }
    // The whole run was undefined, so one call covers it.
    add_defined(img, addr, last, count);
    return true;
}

uint64_t hex_putBytes(hexdata_t *img, uint64_t addr, const uint8_t *data, uint64_t count)
{
    return hex_putBytesEx(img, addr, data, count, false);
}

uint64_t hex_putBytesForced(hexdata_t *img, uint64_t addr, const uint8_t *data, uint64_t count)
{
    return hex_putBytesEx(img, addr, data, count, true);
}

// ---- deleting ------------------------------------------------------------

int hex_delete(hexdata_t *img, uint64_t addr, uint64_t count)
{
    if (hex_isNull(img))
        return 0;
    uint64_t last;
    // Deleting nothing is an error here. A run beyond the limit is cut to what an image can hold
    // and succeeds.
    if (!run_last(addr, count, last)) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    const uint64_t before = img->hex_byteCount;
    int result = 1;
    if (clamp(addr, last)) {
        uint64_t idx = addr >> 8;
        const uint64_t last_idx = last >> 8;
        while (result) {
            auto *row = static_cast<hex_row_t *>(dir_next(&img->hex_rows, idx, last_idx));
            if (!row)
                break;
            unsigned from = idx == addr >> 8 ? addr & 255 : 0;
            unsigned to = idx == last_idx ? last & 255 : 255;
            // Goes from one defined byte to the next, going on behind the last hit.
            for (int i; (i = flags_first(row->hr_flags, from, to, HEX_DEFINED)) >= 0; from = unsigned(i) + 1) {
                uint64_t a = idx << 8 | unsigned(i);
                uint8_t f = row->hr_flags[i];
                // The first preserved byte ends the deletion; the bytes below it are already gone
                // and stay so.
                if (f & HEX_PRESERVED) {
                    hex_pushErrno(HEX_EPRESERVED, a);
                    result = 0;
                    break;
                }
                // A forced byte is deleted all the same, with a warning that carries its note.
                if (f & HEX_FORCED)
                    hex_pushErrno(HEX_ECLOBBERED, a, note_at(img, a));
                row->hr_flags[i] = f & ~HEX_DEFINED;
                row->hr_data[i] = 0;
                img->hex_byteCount--;
            }
            idx++;
        }
    }

    // Done after a deletion that stopped early as well, since it may have removed a bound. An
    // emptied row is kept.
    if (img->hex_byteCount != before) {
        if (img->hex_byteCount == 0) {
            img->hex_loAddr = 0;
            img->hex_hiAddr = 0;
        } else {
            // The survivors lie within the old bounds.
            if (!hex_hasByte(img, img->hex_loAddr))
                scan_first(img, img->hex_loAddr, img->hex_hiAddr, HEX_DEFINED, img->hex_loAddr);
            // The new lower bound is already in place and limits this scan. The scans take their
            // range by value, so writing the answer straight into the bound does not disturb them.
            if (!hex_hasByte(img, img->hex_hiAddr))
                scan_last(img, img->hex_loAddr, img->hex_hiAddr, HEX_DEFINED, img->hex_hiAddr);
        }
    }
    check_bounds(img);
    return result;
}

// ---- preserving ----------------------------------------------------------

int hex_isPreserved(const hexdata_t *img, uint64_t addr)
{
    if (hex_isNull(img))
        return 0;
    const hex_row_t *row = row_of(img, addr);
    // True also for an address that is merely reserved, with no byte defined there.
    return row && (row->hr_flags[addr & 255] & HEX_PRESERVED);
}

int hex_anyPreserved(const hexdata_t *img, uint64_t addr, uint32_t count)
{
    if (hex_isNull(img))
        return 0;
    uint64_t last, found;
    // An empty run is an error, but a run wholly past the limit is just not preserved.
    if (!run_last(addr, count, last)) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    if (!clamp(addr, last))
        return 0;
    return scan_first(img, addr, last, HEX_PRESERVED, found);
}

// Serves two kinds of caller. With createRows the whole range is meant, undefined addresses
// included, so that later stores there are refused. Without it only defined bytes are touched.
int hex_setPreservedFlags(hexdata_t *img, uint64_t first, uint64_t last, bool preserve, bool createRows)
{
    if (hex_isNull(img))
        return 0;
    int result;
    if (bad_range(first, last, result))
        return result;
    // Reserving needs rows; clearing where no row exists has nothing to do.
    const bool reserve = createRows && preserve;
    // A reservation past the limit could not be recorded, so it fails as a whole. The other cases
    // have nothing to do there and are cut to the limit.
    if (reserve && last >= HEX_ADDR_LIMIT) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    if (!clamp(first, last))
        return 1;
    const uint64_t last_idx = last >> 8;
    for (uint64_t idx = first >> 8; idx <= last_idx; idx++) {
        // dir_next moves idx to the next row that exists, so from and to must be worked out after
        // this line.
        hex_row_t *row = reserve ? row_make(img, static_cast<uint32_t>(idx))
                                 : static_cast<hex_row_t *>(dir_next(&img->hex_rows, idx, last_idx));
        if (!row)
            break;
        unsigned from = idx == first >> 8 ? first & 255 : 0;
        unsigned to = idx == last_idx ? last & 255 : 255;
        for (unsigned i = from; i <= to; i++) {
            // Keeps undefined addresses in a partly filled row from being reserved by the way.
            if (!createRows && !(row->hr_flags[i] & HEX_DEFINED))
                continue;
            if (preserve)
                row->hr_flags[i] |= HEX_PRESERVED;
            else
                row->hr_flags[i] &= ~HEX_PRESERVED;
        }
    }
    return 1;
}

int hex_setPreservedRange(hexdata_t *img, uint64_t first, uint64_t last, bool preserve)
{
    return hex_setPreservedFlags(img, first, last, preserve, true);
}

void hex_setPreservedDefined(hexdata_t *img, uint64_t first, uint64_t last, bool preserve)
{
    // The result is dropped; a bad range shows up on the error stack alone.
    hex_setPreservedFlags(img, first, last, preserve, false);
}

uint64_t hex_preserveDefined(hexdata_t *img, uint64_t first, uint64_t last)
{
    if (hex_isNull(img))
        return 0;
    hex_setPreservedFlags(img, first, last, true, false);
    // The address after the range, whatever the marking did, so that ranges can be chained. For
    // last = UINT64_MAX this wraps to 0, the same as for a NULL image.
    return last + 1;
}

// ---- notes ---------------------------------------------------------------

int hex_setNoteRange(hexdata_t *img, uint64_t first, uint64_t last, void *note)
{
    // Notes belong to addresses, not to bytes, so they can be set where nothing is defined. The
    // pointer is stored and handed back but neither followed nor freed here; what it points to
    // stays with the caller.
    if (hex_isNull(img))
        return 0;
    int result;
    if (bad_range(first, last, result))
        return result;
    // Unlike deletion, a range reaching past the limit is refused as a whole, even for a NULL
    // note.
    if (last >= HEX_ADDR_LIMIT) {
        hex_pushErrno(HEX_EARG);
        return 0;
    }
    const uint64_t last_idx = last >> 8;
    for (uint64_t idx = first >> 8; idx <= last_idx; idx++) {
        // A missing note row already reads as all NULL.
        hex_noterow_t *notes = note ? noterow_make(img, static_cast<uint32_t>(idx))
                                    : static_cast<hex_noterow_t *>(dir_next(&img->hex_notes, idx, last_idx));
        if (!notes)
            break;
        // idx may have been moved on by dir_next, hence the comparison with the first and last row
        // on each round.
        unsigned from = idx == first >> 8 ? first & 255 : 0;
        unsigned to = idx == last_idx ? last & 255 : 255;
        noterow_set(notes, from, to, note);
    }
    return 1;
}

void *hex_getNote(const hexdata_t *img, uint64_t addr)
{
    if (hex_isNull(img))
        return nullptr;
    return note_at(img, addr);
}

// ---- searching -----------------------------------------------------------

uint64_t hex_findByte(const hexdata_t *img, uint64_t first, uint64_t last)
{
    // Gives the lowest defined address in the range. 0 stands for none as well as for a byte at
    // address 0, and finding none pushes no record; hex_hasByte can settle the case.
    db_enter(__FILE__, __LINE__, "hex_findByte", "%p, 0x%llX, 0x%llX", static_cast<const void *>(img),
             static_cast<unsigned long long>(first), static_cast<unsigned long long>(last));
    uint64_t found;
    bool ok = false;
    if (!hex_isNull(img)) {
        if (last < first)
            hex_pushErrno(HEX_EARG);
        else if (clamp(first, last))
            ok = scan_first(img, first, last, HEX_DEFINED, found);
    }
    if (!ok) {
        db_exit(__FILE__, __LINE__, "hex_findByte", "no byte found");
        return 0;
    }
    db_exit(__FILE__, __LINE__, "hex_findByte", "0x%llX", static_cast<unsigned long long>(found));
    return found;
}

// Gives the last address of the run from first on that shares one note. If 0x100..0x17F carry X
// and 0x180 does not, a search from 0x100 gives 0x17F.
uint64_t hex_findNoteRange(const hexdata_t *img, uint64_t first, uint64_t last)
{
    db_enter(__FILE__, __LINE__, "hex_findNoteRange", "%p, 0x%llX, 0x%llX", static_cast<const void *>(img),
             static_cast<unsigned long long>(first), static_cast<unsigned long long>(last));
    if (hex_isNull(img) || last < first) {
        // hex_isNull has already reported a missing image, so the range error is left for a real
        // one.
        if (img)
            hex_pushErrno(HEX_EARG);
        db_exit(__FILE__, __LINE__, "hex_findNoteRange", "0x%llX", 0ull);
        return 0;
    }
    void *note = note_at(img, first);
    tracef(__FILE__, __LINE__, "note = 0x%p", note);

    // Past the addresses an image can hold every note is NULL.
    uint64_t end = last;
    // The result is not needed: if first is past the limit, the loop below has no rows to visit
    // and the NULL run reaches to last.
    clamp(first, end);
    uint64_t result = last;
    bool differs = false;
    const uint64_t end_idx = end >> 8;
    for (uint64_t idx = first >> 8; idx <= end_idx && !differs; idx++) {
        const hex_noterow_t *notes;
        if (note) {
            // When looking for a real note, a missing row is all NULL and ends the run just before
            // it. This cannot be the first row, since the note was read from there.
            notes = static_cast<const hex_noterow_t *>(dir_get(&img->hex_notes, static_cast<uint32_t>(idx)));
            if (!notes) {
                result = (idx << 8) - 1;
                differs = true;
                break;
            }
        } else {
            // When looking for NULL, missing rows agree and dir_next can jump over them.
            notes = static_cast<const hex_noterow_t *>(dir_next(&img->hex_notes, idx, end_idx));
            if (!notes)
                break;
        }
        unsigned from = idx == first >> 8 ? first & 255 : 0;
        unsigned to = idx == end_idx ? end & 255 : 255;
        for (unsigned i = from; i <= to; i++)
            if (noterow_get(notes, i) != note) {
                // The address before the first different one. It is not below first, because first
                // itself has the note looked for.
                result = (idx << 8 | i) - 1;
                differs = true;
                break;
            }
    }
    // A real note that runs up to the limit ends there, as the addresses beyond it have no notes.
    if (!differs && note && end < last)
        result = end;

    if (differs || result != last)
        db_exit(__FILE__, __LINE__, "hex_findNoteRange", "0x%llX", static_cast<unsigned long long>(result));
    else
        db_exit(__FILE__, __LINE__, "hex_findNoteRange", "end");
    return result;
}

// ---- merging -------------------------------------------------------------

int copyRows(hexdata_t *dest, const hexdata_t *src, bool force)
{
    // Merges the defined bytes of src into dest, row by row. A refused byte is reported and makes
    // the result 0, but the others are still merged.
    db_enter(__FILE__, __LINE__, "copyRows", "%p, %p, %d", static_cast<void *>(dest),
             static_cast<const void *>(src), force);
    if (hex_isNull(dest) || hex_isNull(src)) {
        db_exit(__FILE__, __LINE__, "copyRows", "%d", 0);
        return 0;
    }
    int result = 1;
    const uint8_t forced = force ? HEX_FORCED : 0;
    // In an empty source the bounds are not meaningful; the test of the byte count in the loop
    // keeps them from being used.
    const uint64_t last_idx = src->hex_hiAddr >> 8;
    // Bounds widen only with bytes that were actually merged, so refused
    // bytes never leave an undefined address as a bound.
    for (uint64_t idx = src->hex_loAddr >> 8; src->hex_byteCount && idx <= last_idx; idx++) {
        auto *srow = static_cast<const hex_row_t *>(dir_next(&src->hex_rows, idx, last_idx));
        if (!srow)
            break;
        const auto *snotes = static_cast<const hex_noterow_t *>(dir_get(&src->hex_notes, static_cast<uint32_t>(idx)));
        const uint32_t row_idx = static_cast<uint32_t>(idx);
        const uint64_t base = idx << 8;
        auto *drow = static_cast<hex_row_t *>(dir_get(&dest->hex_rows, row_idx));

        if (!drow) {
            // With no row in dest there is nothing to clash with, so data and flags, reservations
            // included, are copied in one go.
            drow = row_make(dest, row_idx);
            memcpy(drow, srow, sizeof *drow);
            if (force)
                for (unsigned i = 0; i < 256; i++)
                    if (drow->hr_flags[i] & HEX_DEFINED)
                        drow->hr_flags[i] |= HEX_FORCED;
            // dest may hold notes here even without a row of bytes. They are replaced if the
            // source has a note row and stay if it has none.
            if (snotes)
                noterow_copy(noterow_make(dest, row_idx), snotes);
            // A source row may hold reservations without a defined byte; then n is 0 and the
            // bounds must not move.
            if (unsigned n = count_defined(drow->hr_flags))
                add_defined(dest, base + unsigned(flags_first(drow->hr_flags, 0, 255, HEX_DEFINED)),
                            base + unsigned(flags_last(drow->hr_flags, 0, 255, HEX_DEFINED)), n);
            continue;
        }

        for (unsigned i = 0; i < 256; i++) {
            const uint8_t sf = srow->hr_flags[i];
            if (!(sf & HEX_DEFINED))
                continue;
            const uint8_t df = drow->hr_flags[i];
            const uint8_t sv = srow->hr_data[i];
            const uint64_t a = base + i;
            // A byte equal in value and flags is in agreement, even when preserved. This comes
            // before the test below, so that merging the same image again is not refused.
            if (drow->hr_data[i] == sv && df == sf) {
                drow->hr_flags[i] = sf | forced;
                if (force && snotes)
                    noterow_set(noterow_make(dest, row_idx), i, i, noterow_get(snotes, i));
                continue;
            }
            if (df & HEX_PRESERVED) {
                hex_pushErrno(HEX_EPRESERVED, a);
                result = 0;
                continue;
            }
            // In a plain merge the byte in dest wins if the values are equal and only the flags
            // differ: it keeps its own flags and note.
            if ((df & HEX_DEFINED) && !force) {
                if (drow->hr_data[i] != sv) {
                    hex_pushErrno(HEX_ECLASH, a);
                    result = 0;
                }
                continue;
            }
            if (force && (df & HEX_FORCED))
                hex_pushErrno(HEX_ECLOBBERED, a, note_at(dest, a));
            drow->hr_data[i] = sv;
            // The byte brings its flags along, so one preserved in the source is preserved in dest
            // from here on.
            drow->hr_flags[i] = sf | forced;
            if (snotes)
                noterow_set(noterow_make(dest, row_idx), i, i, noterow_get(snotes, i));
            // A byte that was merely overwritten is already counted.
            if (!(df & HEX_DEFINED))
                add_defined(dest, a, a, 1);
        }
    }
    db_exit(__FILE__, __LINE__, "copyRows", "%d", result);
    return result;
}

// ---- checksums -------------------------------------------------------------

namespace {

// Walks the range once, in ascending address order, handing each byte that
// takes part to feed(address, mappedAddress, byte). Rows are looked up once
// per 256 addresses through the directory's cache.
template <typename Feed>
void walk_range(const hexdata_t *img, const ckspec_t *s, bool sums, uint64_t first, uint64_t last, Feed feed)
{
    // Sums walk in plain order and ignore a reversed word.
    uint64_t rev = sums ? 0 : s->ck_revWordWidth;
    uint64_t skipW = s->ck_skipWordWidth;
    // In each word the last ck_skipBytes addresses are left out: width 4 with 1 skipped byte gives
    // skipFrom = 3, so addresses with a % 4 == 3 take no part. hex_checksum has made sure that the
    // subtraction does not go below 0.
    uint64_t skipFrom = skipW ? skipW - s->ck_skipBytes : 0;
    uint64_t a = first;
    if (!rev && !skipW) {
        // Plain ranges, the usual case: a row at a time.
        for (;;) {
            const hex_row_t *row = a < HEX_ADDR_LIMIT ? row_of(img, a) : nullptr;
            uint64_t end = (a | 255) < last ? a | 255 : last;
            if (!row && sums) {
                // A sum skips a hole: its cost is one per row, not per byte.
                hex_pushUndefinedRun(a, end - a + 1);
                // Jumps to the end of the hole, where the test and step at the foot of the loop
                // carry on as after a full row.
                a = end;
            } else {
                // The loops here end on equality instead of a <= comparison, so that a range
                // ending at UINT64_MAX does not wrap round. In return first must not exceed last.
                for (;; a++) {
                    bool defined = row && (row->hr_flags[a & 255] & HEX_DEFINED);
                    if (defined)
                        feed(a, a, row->hr_data[a & 255]);
                    else if (sums)
                        hex_pushErrno(HEX_EUNDEFADDR, a, 1u);
                    else {
                        // Everything but a sum needs a value for each position, so an undefined
                        // byte is fed as 0 and the record says that 0 was assumed.
                        hex_pushErrno(HEX_EUNDEFADDR, a, 0u, 0);
                        feed(a, a, uint8_t(0));
                    }
                    if (a == end)
                        break;
                }
            }
            if (a == last)
                return;
            a++;
        }
    }
    for (;;) {
        // Mirrors the address within its word. With rev = 4 and a = 5 this gives 4 + 2 = 6, so 4,
        // 5, 6, 7 are read as 7, 6, 5, 4.
        uint64_t m = rev ? a - a % rev + (rev - 1 - a % rev) : a;
        const hex_row_t *row = m < HEX_ADDR_LIMIT ? row_of(img, m) : nullptr;
        bool defined = row && (row->hr_flags[m & 255] & HEX_DEFINED);
        if (sums && !defined) {
            hex_pushErrno(HEX_EUNDEFADDR, m, 1u);
        } else if (!skipW || m % skipW < skipFrom) {
            if (!defined)
                hex_pushErrno(HEX_EUNDEFADDR, m, 0u, 0);
            // Both addresses are passed: the position in the walk and the place the byte was read
            // from.
            feed(a, m, defined ? row->hr_data[m & 255] : uint8_t(0));
        }
        if (a == last)
            break;
        a++;
    }
}

// The whole range of the request. The form above takes its own bounds, for callers that work
// through the range in parts.
template <typename Feed>
void walk_range(const hexdata_t *img, const ckspec_t *s, bool sums, Feed feed)
{
    walk_range(img, s, sums, s->ck_rangeStart, s->ck_rangeEnd, feed);
}

uint64_t low_bits(uint32_t bits)
{
    // Shifting a 64-bit value by 64 is undefined, so the full width is a case of its own.
    return bits >= 64 ? ~0ull : (1ull << bits) - 1;
}

// Adds up little-endian words of k bytes, or subtracts them for a negative algorithm number. Each
// byte is shifted by its address modulo k, not by its distance from the start: with k = 2, 0x12 at
// an even and 0x34 at the next address add 0x3412.
uint64_t sum_k(const hexdata_t *img, const ckspec_t *s)
{
    int32_t k = s->ck_algorithm < 0 ? -s->ck_algorithm : s->ck_algorithm;
    bool sub = s->ck_algorithm < 0;
    uint64_t sum = s->ck_offset;
    walk_range(img, s, true, [&](uint64_t a, uint64_t, uint8_t b) {
        uint64_t v = uint64_t(b) << (8 * (a % k));
        sum = sub ? sum - v : sum + v;
    });
    return sum;
}

// One table of 256 entries per computation: eight register steps per byte at
// once, the same result as stepping bit by bit.
uint64_t crc_msb(const hexdata_t *img, const ckspec_t *s)
{
    uint32_t bits = 8 * s->ck_resultWidth;
    uint64_t mask = low_bits(bits), top = 1ull << (bits - 1);
    uint64_t table[256];
    for (uint64_t i = 0; i < 256; i++) {
        // The index enters at the top of the register, where the next message byte will be
        // combined. For 8 bits and polynomial 0x07, entry 1 is shifted up seven times to 0x80, and
        // the eighth step turns it into 0x07.
        uint64_t r = i << (bits - 8);
        for (int k = 0; k < 8; k++)
            r = (r & top) ? (r << 1) ^ s->ck_poly : r << 1;
        table[i] = r & mask;
    }
    uint64_t reg = s->ck_offset & mask;
    walk_range(img, s, false, [&](uint64_t, uint64_t, uint8_t b) {
        uint64_t r = reg ^ (uint64_t(b) << (bits - 8));
        // The top byte leaves the register and selects the entry that stands for its eight steps.
        // The mask drops what was shifted out above the width.
        reg = ((r << 8) ^ table[(r >> (bits - 8)) & 255]) & mask;
    });
    return reg ^ s->ck_xor;
}

// Whether every one of the n flags has HEX_DEFINED; eight flags a step.
bool all_defined(const uint8_t *flags, unsigned n)
{
    constexpr uint64_t defined = 0x0101010101010101ull * HEX_DEFINED;
    // The flags are ANDed together, so a bit survives if every flag byte had it. With n = 0
    // nothing is cleared and the answer is true.
    uint64_t acc = ~0ull;
    unsigned j = 0;
    for (uint64_t w; j + 8 <= n; j += 8) {
        memcpy(&w, flags + j, 8);
        acc &= w;
    }
    // A leftover flag is spread over all eight bytes and its other bits are set to 1, so that it
    // clears just the bit that matters.
    for (; j < n; j++)
        acc &= ~defined | flags[j] * 0x0101010101010101ull;
    return (acc & defined) == defined;
}

uint64_t crc_reflected(const hexdata_t *img, const ckspec_t *s)
{
    uint32_t bits = 8 * s->ck_resultWidth;
    uint64_t poly = 0;
    // Reverses the polynomial within the width, since the register shifts down here: 0x1021 in 16
    // bits becomes 0x8408.
    for (uint32_t i = 0; i < bits; i++)
        if (s->ck_poly >> i & 1)
            poly |= 1ull << (bits - 1 - i);
    uint64_t table[256];
    for (uint64_t i = 0; i < 256; i++) {
        uint64_t r = i;
        for (int k = 0; k < 8; k++)
            r = (r & 1) ? (r >> 1) ^ poly : r >> 1;
        table[i] = r;
    }
    // The register is not masked: bits of the offset above the width shift
    // down into the result, as they would bit by bit.
    uint64_t reg = s->ck_offset;
    auto step = [&](uint64_t, uint64_t, uint8_t b) {
        // The message byte joins at the low end, which is also the end that selects the table
        // entry.
        reg ^= b;
        reg = (reg >> 8) ^ table[reg & 255];
    };
    // Reversed or skipped bytes do not lie in memory in the order they are fed, so these requests
    // go byte by byte.
    if (s->ck_revWordWidth || s->ck_skipWordWidth) {
        walk_range(img, s, false, step);
        return reg ^ s->ck_xor;
    }
    // Plain ranges take eight bytes a step where a row's bytes are all
    // defined: slice k holds the effect of a byte followed by k zero bytes.
    // The steps are linear, so the whole 64-bit register may take part.
    uint64_t slices[8][256];
    for (int b = 0; b < 256; b++) {
        slices[0][b] = table[b];
        // One more zero byte behind the message byte is one more table step on the entry of the
        // slice before.
        for (int k = 1; k < 8; k++)
            slices[k][b] = (slices[k - 1][b] >> 8) ^ table[slices[k - 1][b] & 255];
    }
    for (uint64_t a = s->ck_rangeStart;;) {
        const uint64_t last = s->ck_rangeEnd;
        const hex_row_t *row = a < HEX_ADDR_LIMIT ? row_of(img, a) : nullptr;
        const uint64_t end = (a | 255) < last ? a | 255 : last;
        const unsigned i0 = a & 255, n = static_cast<unsigned>(end - a + 1);
        // The fast path needs every byte defined, because it pushes no records and would take
        // whatever stands in the gaps.
        if (row && all_defined(row->hr_flags + i0, n)) {
            const uint8_t *p = row->hr_data + i0;
            unsigned j = 0;
            for (; j + 8 <= n; j += 8, p += 8) {
                uint64_t v;
                memcpy(&v, p, 8);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
                // The byte at the lowest address has to be the low byte of v, as it is the first
                // to meet the register.
                v = __builtin_bswap64(v);
#endif
                const uint64_t x = reg ^ v;
                // The low byte has seven more bytes behind it and so uses slice 7; the high byte
                // is the last and uses slice 0. The eight effects combine by XOR.
                reg = slices[7][x & 255] ^ slices[6][x >> 8 & 255] ^ slices[5][x >> 16 & 255] ^
                      slices[4][x >> 24 & 255] ^ slices[3][x >> 32 & 255] ^ slices[2][x >> 40 & 255] ^
                      slices[1][x >> 48 & 255] ^ slices[0][x >> 56];
            }
            for (; j < n; j++, p++)
                step(0, 0, *p);
        } else {
            // A row with gaps, or none at all, takes the ordinary walk, which reports each
            // undefined byte and feeds 0. The register carries on across both paths.
            walk_range(img, s, false, a, end, step);
        }
        if (end == last)
            break;
        a = end + 1;
    }
    return reg ^ s->ck_xor;
}

uint64_t fletcher8(const hexdata_t *img, const ckspec_t *s)
{
    uint32_t n = static_cast<uint32_t>(s->ck_rangeEnd + 1 - s->ck_rangeStart);
    if (n == 0)
        return 0xFFFF;
    // Both sums start at 0xFF, which is congruent to 0 modulo 255.
    uint64_t sum1 = 0xFF, sum2 = 0xFF;
    // Blocks count skipped and undefined addresses too.
    for (uint64_t done = 0; done < n; done += 20) {
        uint64_t first = s->ck_rangeStart + done;
        uint64_t count = n - done < 20 ? n - done : 20;
        walk_range(img, s, false, first, first + count - 1, [&](uint64_t, uint64_t, uint8_t b) {
            sum1 += b;
            sum2 += sum1;
        });
        // Adding the high part to the low byte keeps the value modulo 255, since 256 leaves 1:
        // 0x1FE becomes 0xFF.
        sum1 = (sum1 & 0xFF) + (sum1 >> 8);
        sum2 = (sum2 & 0xFF) + (sum2 >> 8);
    }
    // One more fold at the end. A single byte 0x01 gives sums 0x100 and 0x1FF, after the block
    // 0x01 and 0x100, and here 1 and 1, so the result is 0x0101.
    uint64_t s1 = (sum1 & 0xFF) + (sum1 >> 8);
    uint64_t s2 = (sum2 & 0xFF) + (sum2 >> 8);
    return ((s2 << 8) | s1) & 0xFFFF;
}

uint64_t fletcher16(const hexdata_t *img, const ckspec_t *s)
{
    uint64_t sum1 = 0, sum2 = 0;
    uint32_t words = 0;
    walk_range(img, s, false, [&](uint64_t a, uint64_t, uint8_t b) {
        // Bytes form little-endian words by the parity of their address. sum2 takes in sum1 once
        // per word, at the odd address that completes it.
        sum1 += uint64_t(b) << (8 * (a % 2));
        if (a % 2) {
            words++;
            sum2 += sum1;
            // Folds both sums every 256 words, which keeps them small and their values modulo
            // 65535 unchanged.
            if (words == 256) {
                words = 0;
                sum1 = (sum1 & 0xFFFF) + ((sum1 >> 16) & 0xFFFF);
                sum2 = (sum2 & 0xFFFF) + ((sum2 >> 16) & 0xFFFF);
            }
        }
    });
    uint64_t t2 = (sum2 & 0xFFFF) + ((sum2 >> 16) & 0xFFFF);
    uint64_t s1, s2;
    // words is 0 if the sums were folded at the very last word, or if no word was completed; sum1
    // then needs one fold less than in the other case.
    if (words == 0) {
        s1 = (sum1 + (sum1 >> 16)) & 0xFFFF;
        s2 = t2;
    } else {
        uint64_t t1 = (sum1 & 0xFFFF) + ((sum1 >> 16) & 0xFFFF);
        s1 = (t1 + (t1 >> 16)) & 0xFFFF;
        s2 = t2 + (t2 >> 16);
    }
    return ((s2 << 16) | s1) & 0xFFFFFFFFull;
}

// Undefined bytes are fed as 0 one at a time, as the walk hands them out;
// defined runs go to the digest as they are.
template <typename Ctx, typename Update>
void digest_range(const hexdata_t *img, const ckspec_t *s, Ctx *ctx, Update update)
{
    // Every byte passes through this buffer, so the digest is updated once per 256 bytes instead
    // of once per byte. What is left over is flushed after the walk.
    uint8_t buf[256];
    uint32_t n = 0;
    walk_range(img, s, false, [&](uint64_t, uint64_t, uint8_t b) {
        buf[n++] = b;
        if (n == sizeof buf) {
            update(ctx, buf, n);
            n = 0;
        }
    });
    if (n)
        update(ctx, buf, n);
}

bytearray_t *sha_digest(const hexdata_t *img, const ckspec_t *s)
{
    // Sized for the longer of the two digests; size tells how much of it is used.
    uint8_t out[SHA256_DIGEST_SIZE];
    uint32_t size;
    if (s->ck_algorithm == 10) {
        sha256_ctx_t ctx;
        sha256_init(&ctx);
        digest_range(img, s, &ctx, sha256_update);
        sha256_final(&ctx, out);
        size = SHA256_DIGEST_SIZE;
    } else {
        sha1_ctx_t ctx;
        sha1_init(&ctx);
        digest_range(img, s, &ctx, sha1_update);
        sha1_final(&ctx, out);
        size = SHA1_DIGEST_SIZE;
    }
    return bytearray_fromBytes(out, size, s->ck_bigEndianResult);
}

} // namespace

// Checks the request, computes the value, and then delivers it to the image, to the caller, or to
// both. The checks come before the computation, so a refused request changes nothing in the image.
bool hex_checksum(hexdata_t *img, const ckspec_t *spec, bytearray_t **result)
{
    // With neither a destination in the image nor a result pointer the value would have nowhere to
    // go.
    if (!img || !spec || (!spec->ck_hasResultDest && !result)) {
        hex_pushErrno(HEX_ENULL);
        return false;
    }
    if (!spec->ck_hasRange) {
        hex_pushErrno(HEX_ENODATA);
        return false;
    }
    // Skipping the whole word or more would leave no byte to compute over, and would break the
    // subtraction in walk_range.
    if (spec->ck_skipWordWidth && spec->ck_skipBytes >= spec->ck_skipWordWidth) {
        hex_pushErrno(HEX_EBADSKIP);
        return false;
    }
    int32_t alg = spec->ck_algorithm;
    uint32_t width = spec->ck_resultWidth;
    bool msb = spec->ck_bigEndianResult;
    bytearray_t *r = nullptr;
    if ((alg == 5 || alg == -5) && spec->ck_poly == 0) {
        hex_pushErrno(HEX_EBADPOLY);
        return false;
    }
    const char *name;
    uint64_t value = 0;
    switch (alg) {
    case 1: case 2: case 3: case 4:
    case -1: case -2: case -3: case -4:
        name = "checksumAdditive";
        value = sum_k(img, spec);
        break;
    case 5:
        name = "checksumCRC";
        value = crc_msb(img, spec);
        break;
    case -5:
        name = "checksumRefCRC";
        value = crc_reflected(img, spec);
        break;
    case 7:
        name = "checksumFletcher8";
        value = fletcher8(img, spec);
        break;
    case 8:
        name = "checksumFletcher16";
        value = fletcher16(img, spec);
        break;
    case 10:
    case 11:
        name = alg == 10 ? "checksumSHA256" : "checksumSHA1";
        r = sha_digest(img, spec);
        break;
    default:
        hex_pushErrno(HEX_EUNKNOWNTYPE);
        return false;
    }
    db_enter(__FILE__, __LINE__, name, "%s", "");
    if (alg == 5 || alg == -5)
        TRACEF("poly = 0x%llX", static_cast<unsigned long long>(spec->ck_poly));
    TRACEF("resultBits = %u", 8 * width);
    TRACEF("start = 0x%llX", static_cast<unsigned long long>(spec->ck_rangeStart));
    TRACEF("end = 0x%llX", static_cast<unsigned long long>(spec->ck_rangeEnd));
    TRACEF("revWord = %u", spec->ck_revWordWidth);
    // The digests have their bytes already; the other algorithms turn their number into
    // ck_resultWidth bytes here.
    if (alg != 10 && alg != 11) {
        TRACEF("sum = 0x%llX", static_cast<unsigned long long>(value));
        r = bytearray_fromValue(value, width, msb);
    }
    db_exit(__FILE__, __LINE__, name, "%s", "");
    if (!r)
        return false;
    bytearray_trace(r, "hash", __FILE__, __LINE__);

    // Stored form: groups of codeBase result bytes, each followed by every
    // trailing code byte.
    const bytearray_t *codes = spec->ck_codeBytes;
    uint32_t ncodes = bytearray_count(codes);
    bytearray_t *form = r;
    if (ncodes) {
        // A separate array, because the caller is given the bare result without code bytes.
        form = bytearray_new();
        for (uint32_t i = 0; i < r->ba_count; i++) {
            bytearray_add(form, r->ba_data[i]);
            // The result AA BB with a codeBase of 1 and the code byte 34 is stored as AA 34 BB 34.
            // A last group that is not full gets no code bytes. ck_codeBase must not be 0 when
            // there are code bytes.
            if ((i + 1) % spec->ck_codeBase == 0)
                for (uint32_t c = 0; c < ncodes; c++)
                    bytearray_add(form, codes->ba_data[c]);
        }
    }
    // Every way out from here on passes through this, which settles ownership: the stored form is
    // freed if it is separate, and the result goes to the caller on success if one was asked for,
    // else it is freed too.
    auto done = [&](bool ok) {
        if (form != r)
            bytearray_free(form);
        if (ok && result)
            *result = r;
        else
            bytearray_free(r);
        return ok;
    };
    // A warning, of this computation or left on the stack before it, does
    // not stop the store.
    uint32_t err = hex_errno();
    // With code bytes, an error last on the stack stops the store. hex_errno reaches back to the
    // last clear, so a caller should clear the stack before the operation.
    if (ncodes && err != HEX_EOK && !hex_isWarning(err))
        return done(false);
    if (spec->ck_hasResultDest) {
        for (uint32_t i = 0; i < form->ba_count; i++) {
            uint64_t a = spec->ck_resultDest + i;
            // Stops at the first refused byte; those before it remain in the image.
            if (!store_over(img, a, form->ba_data[i], spec->ck_canClobber))
                return done(false);
            // Has to follow the store, which a preserved byte would refuse.
            if (spec->ck_willPreserveData)
                hex_setPreservedFlags(img, a, a, true, false);
            if (spec->ck_hasNote)
                hex_setNoteRange(img, a, a, spec->ck_note);
        }
    }
    return done(true);
}

// ---- fill, find, mask ------------------------------------------------------

namespace {

// The quiet form of hex_hasByte for loops that have checked the image already.
bool is_defined(const hexdata_t *img, uint64_t a)
{
    const hex_row_t *row = a < HEX_ADDR_LIMIT ? row_of(img, a) : nullptr;
    return row && (row->hr_flags[a & 255] & HEX_DEFINED);
}

// Called after a successful store, so the byte is defined and the preserve flag takes effect on
// it.
void mark_stored(hexdata_t *img, uint64_t a, bool preserve, bool hasNote, void *note)
{
    if (preserve)
        hex_setPreservedFlags(img, a, a, true, false);
    if (hasNote)
        hex_setNoteRange(img, a, a, note);
}

} // namespace

// Goes through the range address by address and lets the mode decide about each. It stops at the
// first refused store and leaves what was filled before.
bool hex_fill(hexdata_t *img, const fillspec_t *spec)
{
    if (!img || !spec) {
        hex_pushErrno(HEX_ENULL);
        return false;
    }
    if (!spec->fs_hasStart) {
        hex_pushErrno(HEX_ENOSTART);
        return false;
    }
    if (!spec->fs_count) {
        hex_pushErrno(HEX_ENOVALUE);
        return false;
    }
    // A private copy: counting up never changes the request's values.
    bytearray_t *pattern = bytearray_new();
    // Values are laid out low byte first: 0x1234 in width 2 becomes 34 12.
    for (uint32_t v = 0; v < spec->fs_count; v++)
        for (uint32_t k = 0; k < spec->fs_width; k++)
            bytearray_add(pattern, static_cast<uint8_t>(spec->fs_values[v] >> (8 * k)));
    uint64_t p = bytearray_count(pattern);
    uint64_t first = spec->fs_start;
    // Without an end the range is the start address alone.
    uint64_t last = spec->fs_hasEnd ? spec->fs_end : spec->fs_start;
    uint64_t block = spec->fs_blockSize;
    if (spec->fs_mode == FILL_BLOCKS) {
        // Widens the range to whole blocks: with blocks of 16, 0x13..0x25 becomes 0x10..0x2F. This
        // needs a block size other than 0.
        first -= first % block;
        uint64_t top = last - last % block;
        // A sum below top has wrapped, so the range ends at the top of the address space.
        last = top + block - 1 < top ? UINT64_MAX : top + block - 1;
    }
    bool ok = true, blockHasData = false;
    for (uint64_t a = first; ok && a <= last; a++) {
        // The pattern is tied to absolute addresses and not to the start. With two bytes, a fill
        // from an odd address begins with the second one, and adjoining fills fit together.
        uint8_t b = pattern->ba_data[a % p];
        // Counts up after the last byte of the pattern, whether or not the bytes were stored, so a
        // value depends on its position and not on the gaps. b was taken before the change.
        if (spec->fs_increment && a % p == p - 1)
            bytearray_addValue(pattern, spec->fs_increment, false);
        bool defined = is_defined(img, a);
        bool doStore = false, force = false;
        switch (spec->fs_mode) {
        case FILL_UNDEFINED: doStore = !defined; break;
        case FILL_DEFINED: doStore = defined; force = true; break;
        case FILL_ALL: doStore = force = true; break;
        default:
            // Asked once at the start of each block. Asking again later would count the bytes just
            // filled as data.
            if (a % block == 0 || a == first)
                blockHasData = hex_anyByte(img, a - a % block, static_cast<uint32_t>(block)) != 0;
            doStore = blockHasData && !defined;
            break;
        }
        if (doStore) {
            ok = store(img, a, b, force) != 0;
            if (ok)
                mark_stored(img, a, spec->fs_willPreserveData, spec->fs_hasNote, spec->fs_note);
        }
        // a <= last holds for every address if last is UINT64_MAX, so the loop has to be left
        // before a wraps.
        if (a == UINT64_MAX)
            break;
    }
    bytearray_free(pattern);
    return ok;
}

// Returns the matches in rising order, or NULL. NULL stands for a bad request, an empty image and
// no match alike; the first kind pushes a record.
vec_t *hex_find(const hexdata_t *img, const findspec_t *spec)
{
    if (!img || !spec) {
        hex_pushErrno(HEX_ENULL);
        return nullptr;
    }
    uint32_t n = bytearray_count(spec->fd_codes);
    if (n == 0) {
        hex_pushErrno(HEX_ENOCODE);
        return nullptr;
    }
    if (img->hex_byteCount == 0)
        return nullptr;
    // The requested window is cut to the bounds of the image, outside which nothing can match.
    uint64_t lo = spec->fd_hasStart && spec->fd_start >= img->hex_loAddr ? spec->fd_start : img->hex_loAddr;
    uint64_t hi = spec->fd_hasEnd && spec->fd_end <= img->hex_hiAddr ? spec->fd_end : img->hex_hiAddr;
    uint64_t align = spec->fd_alignment ? spec->fd_alignment : 1;
    // Rounds up to the alignment: 0x13 with an alignment of 4 starts at 0x14.
    uint64_t c = lo % align ? lo + (align - lo % align) : lo;
    const uint8_t *codes = spec->fd_codes->ba_data, *masks = spec->fd_masks->ba_data;
    vec_t *result = nullptr;
    uint64_t prev = 0;
    // c >= lo ends the loop if adding the alignment wraps.
    for (; c <= hi && c >= lo; c += align) {
        // The whole pattern has to fit below hi. As a subtraction this cannot overflow, since c <=
        // hi.
        if (n - 1 > hi - c)
            break;
        if (!is_defined(img, c)) {
            // Gaps are passed over to the next candidate at a defined byte.
            uint64_t next = hex_findByte(img, c, hi);
            // hex_findByte gives 0 when nothing is left, which is not above c and so ends the
            // search.
            if (next <= c)
                break;
            uint64_t up = next % align ? align - next % align : 0;
            if (up > UINT64_MAX - next)
                break;
            // One step short of the wanted candidate, because continue still adds align. With
            // align 4 and the next byte at 0x23, up is 1, c becomes 0x20 and the loop goes on at
            // 0x24.
            c = next + up - align;
            continue;
        }
        bool match = true;
        for (uint32_t k = 0; match && k < n; k++) {
            const hex_row_t *row = row_of(img, c + k);
            // An undefined byte fails the match even under a mask of 0. Otherwise only the bits
            // set in the mask count: code 0x40 with mask 0xF0 matches 0x4A.
            match = row && (row->hr_flags[(c + k) & 255] & HEX_DEFINED) &&
                    ((row->hr_data[(c + k) & 255] ^ codes[k]) & masks[k]) == 0;
        }
        if (!match)
            continue;
        // A candidate within the last match is passed over. Searching AA AA in four bytes AA from
        // 0 gives 0 and 2, or 0, 1 and 2 when overlapping is allowed. prev means something once
        // there is a result.
        if (!spec->fd_overlapping && result && c < prev + n)
            continue;
        auto *m = static_cast<hex_match_t *>(alloc_zeroed(sizeof(hex_match_t)));
        m->fr_addr = c;
        m->fr_bytes = bytearray_new();
        for (uint32_t k = 0; k < n; k++)
            bytearray_add(m->fr_bytes, hex_getByte(img, c + k));
        // Made with the first match, so that no match gives NULL and not an empty vector.
        if (!result)
            result = vec_new();
        vec_add(result, m);
        prev = c;
    }
    return result;
}

// ANDs mask bytes into the defined bytes of the range. Bytes stay defined, so count and bounds
// need no care. The first preserved byte ends it with an error, and the bytes below keep their
// masked values.
bool hex_mask(hexdata_t *img, const maskspec_t *spec)
{
    if (!img || !spec) {
        hex_pushErrno(HEX_ENULL);
        return false;
    }
    uint32_t k = bytearray_count(spec->ms_masks);
    if (k == 0) {
        hex_pushErrno(HEX_ENOMASK);
        return false;
    }
    if (img->hex_byteCount == 0)
        return true;
    uint64_t first = spec->ms_hasStart && spec->ms_start > img->hex_loAddr ? spec->ms_start : img->hex_loAddr;
    uint64_t last = spec->ms_hasEnd && spec->ms_end < img->hex_hiAddr ? spec->ms_end : img->hex_hiAddr;
    // The second comparison catches a wrapping past the top of the address space.
    for (uint64_t a = first; a <= last && a >= first; a++) {
        hex_row_t *row = row_of(img, a);
        if (!row) {
            // Moves to the last address of the row, and the loop's increment to the next row.
            a |= 255;   // the whole row is missing
            continue;
        }
        uint8_t &f = row->hr_flags[a & 255];
        if (!(f & HEX_DEFINED))
            continue;
        if (f & HEX_PRESERVED) {
            hex_pushErrno(HEX_EPRESERVED, a);
            return false;
        }
        // Masks go by absolute address, like the pattern of hex_fill: FF 00 keeps even addresses
        // and clears odd ones.
        row->hr_data[a & 255] &= spec->ms_masks->ba_data[a % k];
        // Each address is visited once, so the flag set here does not stop this same run.
        if (spec->ms_willPreserveData)
            f |= HEX_PRESERVED;
    }
    return true;
}

// ---- serial numbers and strings --------------------------------------------

bool hex_serial(hexdata_t *img, const serialspec_t *spec)
{
    if (!img || !spec) {
        hex_pushErrno(HEX_ENULL);
        return false;
    }
    if (!spec->ss_hasStart) {
        hex_pushErrno(HEX_ENOSTART);
        return false;
    }
    uint32_t n = bytearray_count(spec->ss_codes);
    if (n == 0) {
        hex_pushErrno(HEX_ENOCODE);
        return false;
    }
    // Without an increment the copies follow one another directly.
    int64_t step = spec->ss_addrInc ? spec->ss_addrInc : static_cast<int64_t>(n);
    uint64_t mag = step < 0 ? static_cast<uint64_t>(-step) : static_cast<uint64_t>(step);
    // A step shorter than the code, in either direction, would let one copy run into the next.
    if (mag < n) {
        hex_pushErrno(HEX_EOVERLAPS);
        return false;
    }
    // Going down, the last copy starts (repts - 1) * mag below the first. From 0x20 with three
    // copies 0x10 apart it is at 0, which is still allowed.
    if (step < 0 && spec->ss_start < (spec->ss_repts - 1ull) * mag) {
        hex_pushErrno(HEX_EBELOWZERO);
        return false;
    }
    TRACEF("repts = %u", spec->ss_repts);
    TRACEF("addrInc = %d", spec->ss_addrInc);
    TRACEF("codeInc = %d", spec->ss_codeInc);
    // A copy, so that counting up leaves the codes of the request as they were.
    bytearray_t *c = bytearray_fromBytes(spec->ss_codes->ba_data, n, false);
    bool ok = true;
    for (uint32_t r = 0; ok && r < spec->ss_repts; r++) {
        // The signed product is added modulo 2^64, which subtracts for a negative step: 0x100 with
        // step -0x10 gives 0xE0 for r = 2.
        uint64_t a0 = spec->ss_start + static_cast<uint64_t>(static_cast<int64_t>(r) * step);
        TRACEF("addr = 0x%llX", static_cast<unsigned long long>(a0));
        for (uint32_t i = 0; ok && i < n; i++) {
            uint64_t a = a0 + i;
            ok = store_over(img, a, c->ba_data[i], spec->ss_canClobber) != 0;
            if (ok)
                mark_stored(img, a, spec->ss_willPreserveData, spec->ss_hasNote, spec->ss_note);
        }
        // Counts up after a copy is written, so the first one holds the codes as given.
        if (spec->ss_codeInc)
            bytearray_addValue(c, spec->ss_codeInc, true);
    }
    bytearray_free(c);
    return ok;
}

// Turns the text into codes of a temporary serial request and lets hex_serial store them, so the
// rules for clobbering, preserving and notes are the same.
bool hex_string(hexdata_t *img, const stringspec_t *spec)
{
    if (!img || !spec) {
        hex_pushErrno(HEX_ENULL);
        return false;
    }
    if (!spec->st_hasStart) {
        hex_pushErrno(HEX_ENOSTART);
        return false;
    }
    if (!spec->st_text) {
        hex_pushErrno(HEX_ENULL);
        return false;
    }
    serialspec_t *s = serialspec_new();
    serialspec_setStart(s, spec->st_start);
    serialspec_setCanClobber(s, spec->st_canClobber);
    serialspec_setWillPreserveData(s, spec->st_willPreserveData);
    serialspec_setNote(s, spec->st_hasNote, spec->st_note);
    // The text with its terminating NUL.
    const char *text = spec->st_text;
    // The NUL is counted as a character, so it is stored even for an empty text.
    size_t chars = strlen(text) + 1;
    if (spec->st_packed) {
        for (size_t i = 0; i < chars; i += 2) {
            unsigned c0 = static_cast<uint8_t>(text[i]) & 0x7F;
            unsigned c1 = i + 1 < chars ? static_cast<uint8_t>(text[i + 1]) & 0x7F : 0;
            // Two 7-bit characters make a 14-bit word, stored low byte first: "AB" gives 0x41 << 7
            // | 0x42 = 0x20C2, thus C2 20. A character left without a partner is the NUL itself,
            // so the word is 0.
            unsigned word = i + 1 < chars ? (c0 << 7 | c1) : 0;
            serialspec_addCode(s, static_cast<uint8_t>(word));
            serialspec_addCode(s, static_cast<uint8_t>(word >> 8));
        }
    } else {
        for (size_t i = 0; i < chars; i++) {
            serialspec_addCode(s, static_cast<uint8_t>(text[i]));
            // The code bytes follow each character, the NUL included: "A" with the code byte 34 is
            // stored as 41 34 00 34.
            for (uint32_t k = 0; k < bytearray_count(spec->st_codes); k++)
                serialspec_addCode(s, spec->st_codes->ba_data[k]);
        }
    }
    // An error last on the stack, left from before or pushed while the request was built, keeps
    // anything from being stored; a warning does not.
    bool ok = (hex_errno() == HEX_EOK || hex_isWarning(hex_errno())) && hex_serial(img, s);
    serialspec_free(s);
    return ok;
}

// Copies the defined bytes from addr on into out, up to the first gap or max bytes, and returns
// their number. A gap is the normal end and pushes no record. out must have room for max bytes.
uint32_t hex_getRun(const hexdata_t *img, uint64_t addr, uint32_t max, uint8_t *out)
{
    if (hex_isNull(img) || hex_isNull(out))
        return 0;
    uint32_t n = 0;
    while (n < max && addr + n < HEX_ADDR_LIMIT) {
        const hex_row_t *row = row_of(img, addr + n);
        if (!row)
            break;
        // the defined bytes from i on, eight flags at a time, then copied at once
        const unsigned from = (addr + n) & 255;
        unsigned i = from;
        // The end within this row: where max is reached, or 256. For addr = 0xF0 and max = 100 the
        // first round takes 240 to 255 and the second 0 to 83.
        const unsigned end = max - n < 256 - from ? from + (max - n) : 256;
        // The whole word must lie before end, so no flag beyond the request is read.
        while (i + 8 <= end && (load8(row->hr_flags + i) & (HEX_DEFINED * ones)) == HEX_DEFINED * ones)
            i += 8;
        while (i < end && (row->hr_flags[i] & HEX_DEFINED))
            i++;
        memcpy(out + n, row->hr_data + from, i - from);
        n += i - from;
        // Stopping inside the row means a gap or that max is reached, and both end the run. Only a
        // row used to its end leads on to the next.
        if (i < 256)
            break;
    }
    return n;
}
