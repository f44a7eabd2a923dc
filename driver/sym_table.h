// The linker's symbol file as the driver reads it after the pre-link: the
// symbols, the psects with their bounds, the segments and the functions,
// with queries and a filtered iterator over the symbol names.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct symt_psect_t;

struct symt_symbol_t {
    std::string name;
    uint32_t value = 0;
    uint32_t extra = 0;       // 0 when the line has none
    std::string psect;        // the psect token; empty when absent
    bool hasPsect = false;
    uint32_t decimal = 0;
    symt_psect_t *link = nullptr; // the psect the symbol lies in
};

struct symt_psect_t {
    std::string name;
    uint32_t low = 0, base = 0, size = 0;
    std::string token; // the psect token of its low bound
    int state = 0;     // 0 none, 1 low seen, 2 high seen
    uint32_t decimal = 0;
};

struct symt_segment_t {
    std::string name, cls;
    uint32_t start = 0, length = 0, load = 0, space = 0;
};

struct symt_function_t {
    std::string name, psect;
    uint32_t start = 0, size = 0, extra = 0, end = 0;
};

typedef int (*symt_filter_t)(const char *name);

void symt_init();
// 0 when the file cannot be opened, else 1.
int symt_read(const char *path);
void symt_clear();
bool symt_exists(const char *name);
uint32_t symt_value(const char *name);
bool symt_hasPsect(const char *name);
uint32_t symt_psectSize(const char *name);
const symt_symbol_t *symt_symbol(const char *name);
// 0 resets and gives null; 1 gives the next accepted name, null at the end.
const char *symt_next(int command);
void symt_setFilter(symt_filter_t filter);
void symt_setPsectFilter(const char *psect);
const std::vector<symt_function_t> &symt_functions();
uint32_t symt_functionsTotal();
const std::vector<symt_segment_t> &symt_segments();
