// A small XML reader and writer for the tool chain's own XML files: one
// document read into a tree of elements with a name, a text, attributes
// and children, and written back with two-space indentation. Elements,
// attributes, character text, CDATA sections (read only), comments and the
// five predefined entities; no namespaces, processing instructions beyond
// the first line or character references.
//
// Elements own their names, texts, attributes and children (heap strings).
#pragma once
#include <cstdio>
#include <string>

struct vec_t;

struct uxml_attr_t {
    char *name;
    char *value; // "" for an attribute written without "="
};

struct uxml_node_t {
    char *name;
    char *text;          // "" when none; read: the character data inside, trimmed
    vec_t *children;     // uxml_node_t, in document order
    vec_t *attributes;   // uxml_attr_t, in document order
};

// The root element, or null when the document is not accepted.
uxml_node_t *uxml_read(FILE *f);
// The declaration and the tree. Whatever the names and texts hold the
// result is well-formed: names are made into XML names, characters XML
// cannot carry are replaced, and a repeated attribute name is written once.
// False on a write error.
bool uxml_write(const uxml_node_t *node, FILE *f);
// Appends the UTF-8 text with every character XML 1.0 cannot carry, and
// every byte that begins no well-formed sequence, as U+FFFD; markup
// characters stay as they are (for writers of their own XML).
void uxml_append_chars(std::string &out, const char *text);

uxml_node_t *uxml_new(const char *name);
void uxml_free(uxml_node_t *node);
void uxml_free_node(uxml_node_t *node);
const char *uxml_name(const uxml_node_t *node);
const char *uxml_text(const uxml_node_t *node);
void uxml_set_name(uxml_node_t *node, const char *name);
void uxml_set_text(uxml_node_t *node, const char *text);
vec_t *uxml_children(const uxml_node_t *node);
vec_t *uxml_attributes(const uxml_node_t *node);
void uxml_set_children(uxml_node_t *node, vec_t *children);
void uxml_set_attributes(uxml_node_t *node, vec_t *attributes);
void uxml_add_child(uxml_node_t *node, uxml_node_t *child);
void uxml_remove_child(uxml_node_t *node, uxml_node_t *child);
void uxml_add_attribute(uxml_node_t *node, uxml_attr_t *attr);
void uxml_remove_attribute(uxml_node_t *node, uxml_attr_t *attr);
uxml_attr_t *uxml_find_attribute(const uxml_node_t *node, const char *name);

uxml_attr_t *uxml_new_attribute(const char *name);
void uxml_free_attribute(uxml_attr_t *attr);
const char *uxml_attribute_name(const uxml_attr_t *attr);
const char *uxml_attribute_value(const uxml_attr_t *attr);
void uxml_set_attribute_name(uxml_attr_t *attr, const char *name);
void uxml_set_attribute_value(uxml_attr_t *attr, const char *value);
