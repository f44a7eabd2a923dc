// Layout and encoding of the ZEP18 psects: every node gets its byte offset
// and every psect its size, with the short or long forms of branches, jumps
// and calls chosen; then every node becomes instruction words and data
// bytes with their relocations, handed to the object writer.
#pragma once
#include <cstdint>

#include "asmodel.h"

struct enc_options_t {
    bool optimize;   // -O: a goto may become a bra
    bool no_trans;   // -no_trans: conditional branches keep their short form
    uint32_t errata; // --errata= mask
};
extern enc_options_t enc_opts;

// What layout found out about one psect.
struct enc_psect_info_t {
    uint64_t size;
    uint64_t start;  // lowest offset with content
    bool has_start;  // start was set by an ORG or the first move
};
const enc_psect_info_t *enc_psect_info(const as_symbol_t *psect);

// Both the abs and the ovrld flag.
bool enc_is_abs(const as_symbol_t *psect);
// The device has the extended architecture (ZEP18X, ZEP18XV).
bool enc_enhanced();

// Lays out one psect; every psect with nodes, in creation order.
void enc_size_psect(as_symbol_t *psect);
void enc_layout_all();

// Rewrites a value in place so that it can be encoded: symbols and
// temporary labels replaced by what they stand for, absolute psect offsets
// and the location counter made constant where they are.
void enc_resolve(as_value_t *v);
// A resolved copy, the value itself left as it is; valid until the next
// node is encoded.
as_value_t enc_resolved(const as_value_t *v);

// The object pass over one psect (line-number symbols and every node), and
// over one node.
void enc_psect(as_symbol_t *psect);
void enc_node(as_node_t *n);

// The psect an operand lies in, or null.
as_symbol_t *enc_operand_psect(const as_operand_t *o);
// Whether a movff may keep its two-word form.
bool enc_short_movff(const as_node_t *n);
// The bytes a node takes in the psect; -1 when that is not known before layout.
int64_t enc_node_size(const as_node_t *n, const as_symbol_t *psect);

// The listing pass over one psect: the words of every node go to word()
// (expression null for a plain word) instead of the object; moved() follows
// an ORG or DS, condition() stands for an IF with a relocatable condition.
struct enc_listing_t {
    void (*word)(uint32_t base, const as_value_t *e, unsigned bytes, unsigned bits);
    void (*moved)();
    void (*condition)(const as_value_t *e);
};
void enc_list_begin(as_symbol_t *psect, const enc_listing_t *hooks);
void enc_list_node(as_node_t *n);
void enc_list_end();

void enc_reset();
