// The reformatter's debug model: every input is read into it and every
// output is written from it. Process-wide; tess_model_reset() empties it.
//
// Numbers of files and segments are 1-based positions in their lists, 0
// meaning none. Strings held by the records are interned (strcache) and live
// until exit.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Flags of psects and segments (letters of lists_psectFlagsToString).
constexpr uint32_t PDB_WRITE = 1;   // w
constexpr uint32_t PDB_EXEC = 2;    // x
constexpr uint32_t PDB_NOSPACE = 4; // s: holds no program image, never gets data
constexpr uint32_t PDB_NOSEG = 8;   // f: left out of every segment

// Symbol kinds (bits).
constexpr uint32_t TESS_SYM_ABS = 1;      // in no segment
constexpr uint32_t TESS_SYM_LOCAL = 2;    // local to its file
constexpr uint32_t TESS_SYM_WRITTEN = 8;  // the COFF writer has made an entry for it
constexpr uint32_t TESS_SYM_DABS = 0x10;  // names an absolute data object

// Line kinds.
constexpr uint32_t TESS_LINE_COFF = 0;
constexpr uint32_t TESS_LINE_SYM = 2; // symbol files and TMF maps

struct tess_psect_t;
struct tess_sym_t;
struct tess_line_t;

struct tess_file_t {
    const char *name;         // as read, or without its extension when stripping
    tess_sym_t **syms;        // the file's symbols, built after reading
    uint32_t nsyms;           // counted while symbols are added
    tess_line_t **lines;      // the file's lines (by line, address, end), built after reading
    uint32_t nlines;
    uint32_t number;
};

struct tess_sym_t {
    uint32_t file;            // file number, 0 for none
    uint32_t value;           // link address
    uint32_t load;            // value plus load adjustment, 0 when unknown
    tess_psect_t *psect;      // holding psect when the reader knows it
    uint32_t seg;             // segment number
    uint32_t kind;            // TESS_SYM_* bits
    const char *name;
    uint32_t space;
};

struct tess_line_t {
    uint32_t file;
    uint32_t addr;
    uint32_t end;             // last address of the line's code, set when reading is over
    uint32_t seg;
    uint32_t kind;            // TESS_LINE_*
    uint32_t line;
    tess_psect_t *psect;
};

struct tess_range_t {
    uint32_t lo, hi;          // inclusive link addresses, in bytes
    uint32_t load;            // load address of lo
    const char *object;       // object file it came from (TMF input), else null
    tess_psect_t *psect;      // owner
};

struct tess_psect_t {
    uint32_t ps_flags;
    bool ps_abs;              // ranges placed by link address, else by load address
    uint32_t ps_init;         // value of the psect's __I symbol
    const char *ps_name;
    uint32_t ps_space;
    std::vector<tess_range_t *> ps_ranges; // insertion order
    uint32_t ps_delta;        // bytes per address unit, never 0
    uint32_t ps_reloc;        // relocation alignment (TMF)
    tess_psect_t *ps_prev, *ps_next; // split chain (TMF)
};

struct tess_segrange_t {
    tess_psect_t *sr_psect;
    uint32_t sr_index;        // into sr_psect->ps_ranges
};

struct tess_seg_t {
    uint32_t number;
    uint32_t addr;            // link address
    uint32_t load;            // load address
    uint32_t size;            // bytes
    uint32_t flags;
    const char *name;         // unique among segments
    uint32_t delta;           // never 0 once in the model
    uint32_t space;
    // Sorted by placement address. Segments split from one another share it.
    std::vector<tess_segrange_t> *ranges;
    bool fixed;               // extent decided, no psect ranges attached
};

struct tess_data_t {
    uint32_t address;         // load address of the first byte
    uint32_t da_len;
    uint8_t *bytes;           // owned
    uint32_t da_cap;          // allocated bytes (merging grows geometrically)
    uint32_t da_seg;          // segment number, 0 until mapped
};

// The model.
struct tess_model_t {
    std::vector<tess_file_t *> files;
    std::vector<tess_sym_t *> syms;
    std::vector<tess_line_t *> lines;
    std::vector<tess_seg_t *> segs;
    std::vector<tess_data_t *> data;
    std::vector<tess_psect_t *> psects; // creation order

    // Indexes. Lookups only: no output follows their order.
    std::map<std::string, tess_sym_t *> sym_by_name;   // first of a name wins
    std::map<uint32_t, tess_sym_t *> sym_by_value;     // first of a value wins; no "F..." names
    std::map<std::string, tess_file_t *> file_by_name; // key folded to lower case
    std::map<std::string, tess_psect_t *> psect_by_name;
    std::map<std::string, tess_seg_t *> seg_by_name;   // segments now in the list

    // --psect-flags= table and whether the option appeared.
    std::map<std::string, uint32_t> psect_flags;
    bool psect_flags_given;

    std::set<uint32_t> code_spaces, data_spaces, eeprom_spaces;
    uint32_t code_delta;      // delta of the segments made up for stray data
    bool strip_ext;           // file names without their extensions
    uint32_t stray_count;
    tess_seg_t *last_stray;
    bool finished;            // map_data_list_to_segments has run
    // Base-name table of tess_line_at_basename, built on first use.
    std::map<std::string, tess_file_t *> *by_basename;
};

extern tess_model_t tess_model;

// Empties the model (records freed) and restores the defaults.
void tess_model_reset();

// Adding.
uint32_t tess_add_file(const char *name);
tess_sym_t *tess_add_symbol(const tess_sym_t *rec);
tess_line_t *tess_add_line(const tess_line_t *rec);
tess_data_t *tess_add_data(uint32_t address, uint32_t length, const uint8_t *bytes, uint32_t seg);
tess_psect_t *tess_add_psect(const char *name, uint32_t space, uint32_t delta);
// Scales by the psect's delta: the caller's hi is the exclusive end in address units.
tess_range_t *tess_add_psect_range(tess_psect_t *ps, const tess_range_t *range);
void tess_psect_set_lo(tess_psect_t *ps, uint32_t value);
void tess_psect_set_hi(tess_psect_t *ps, uint32_t value);
void tess_psect_set_load(tess_psect_t *ps, uint32_t value);
uint32_t tess_psect_lo(tess_psect_t *ps);
uint32_t tess_psect_hi(tess_psect_t *ps);
uint32_t tess_psect_load(tess_psect_t *ps);
// Segment from a descriptor (number, name and ranges are the model's), psect ranges attached.
tess_seg_t *tess_add_segment(const tess_seg_t *desc);

// Finding.
tess_sym_t *tess_find_symbol(const char *name);
tess_sym_t *tess_find_symbol_at(uint32_t value);
tess_file_t *tess_find_file(const char *name);
tess_psect_t *tess_find_psect(const char *name);
tess_seg_t *tess_find_segment(const char *name);
tess_file_t *tess_get_file(uint32_t number);
tess_seg_t *tess_get_segment(uint32_t number); // by list position
// out: value in the low 32 bits, segment number in the high 32 bits.
bool tess_symbol_value(const char *name, uint64_t *out);
tess_sym_t *tess_find_file_symbol(const char *file, const char *name);
tess_range_t *tess_psect_range_at(tess_psect_t *ps, uint32_t address, bool adjacent);
uint32_t tess_segment_at(const tess_sym_t *rec, uint32_t scale);

// Chain of inclusive address ranges that restricts a line lookup.
struct tess_addr_range_t {
    uint32_t lo, hi;
    const tess_addr_range_t *next;
};
// 1: the address of line exactly, -1: of a later line, 0: none.
int tess_line_at(const char *file, uint32_t line, uint32_t *out, const tess_addr_range_t *ranges);
int tess_line_at_basename(const char *file, uint32_t line, uint32_t *out, const tess_addr_range_t *ranges);

// Names made unique per caller's table: the first request gives the name,
// later ones "%s%d" with a counter from 1.
typedef std::map<std::string, int> tess_name_table_t;
const char *tess_unique_name(tess_name_table_t *table, const char *name);

bool tess_is_code_space(uint32_t space);
bool tess_is_data_space(uint32_t space);
bool tess_is_eeprom_space(uint32_t space);
bool tess_seg_is_code(const tess_seg_t *seg);
bool tess_seg_is_data(const tess_seg_t *seg);
bool tess_seg_is_eeprom(const tess_seg_t *seg);
bool tess_segnum_is_code(uint32_t number);
bool tess_segnum_is_data(uint32_t number);
bool tess_segnum_is_eeprom(uint32_t number);
bool tess_psect_has_flags(const char *name);
bool tess_psect_flags_given();

// Finishing: data blocks onto segments; once only.
void map_data_list_to_segments();
// Line ends and the per-file arrays (after finishing the data).
void tess_compute_line_ends();
void tess_build_file_tables();

// Steps of the finishing, open for tests.
void split_data_block(tess_data_t *dp, int32_t count);
void split_segment(tess_seg_t *seg, const std::vector<tess_data_t *> &blocks);
tess_seg_t *add_seg_internal(const tess_seg_t *desc, bool attach);
void add_seg_range(tess_seg_t *seg, tess_psect_t *ps);

// Rows of offset (offset_format), " %02X" per byte and, with printable, the characters.
void tess_hexdump(FILE *out, uint32_t start, unsigned per_row, const uint8_t *bytes, uint32_t count,
                  const char *offset_format, bool printable);
void dump_segment(const tess_seg_t *seg);
void dump_data_list();

// One row of the format table. identify gets the input at its start; read
// answers false when the input could not be read completely; write reports
// its failures through the stream (the driver checks it); dump answers false
// on failure.
struct tess_format_t {
    bool (*identify)(FILE *in);
    bool (*read)(FILE *in, const char *path);
    bool (*write)(FILE *out, const char *path);
    bool (*dump)(FILE *in);
    const char *name;
    const char *key;
    const char *ext;          // without the dot
    bool binary;
};

// Row numbers of tess_formats, 1-based as the driver counts them.
enum : int {
    TESS_FMT_NONE = 0,
    TESS_FMT_TMF = 1,
    TESS_FMT_SYM = 2,
    TESS_FMT_IHEX = 3,
    TESS_FMT_S19 = 4,
    TESS_FMT_VCOFF = 5,
    TESS_FMT_ELF = 6,
    TESS_FMT_UBROF = 7,
    TESS_NFORMATS = 7
};
// Searched in this order; row n is tess_formats[n - 1].
extern tess_format_t tess_formats[TESS_NFORMATS];
