// HTML report pages, one page at a time: optionally a frameset with a
// table-of-contents frame whose entries link to the headings of the main
// frame, nested tables, bar charts of coloured cells, links, images and a
// command-line section. The state is process-wide.
//
// Texts that come from outside (titles, headings, command-line arguments,
// link targets, image names, class names) are escaped. The formats of
// html_printf and html_tableCell are the caller's markup; outside text
// given to them goes through html_escape first. Returned texts are interned.
#pragma once
#include <cstdio>

FILE *html_open(const char *path, const char *title1, const char *title2, const char *stylesheet);
FILE *html_reopen(const char *path);
// False when something written to the page or the table of contents was lost.
bool html_close();
void html_startFrames(int depth);

void html_setClass(const char *name);
void html_clearClass();

void html_printf(const char *format, ...) __attribute__((format(printf, 1, 2)));
void html_putChar(int c);
void html_lineBreak();
void html_indent(int level);
const char *html_indentText(int level);
void html_anchor(const char *name);
void html_heading(int level, const char *text);

void html_startTable(unsigned columns);
void html_endTable();
void html_tableCell(const char *format, ...) __attribute__((format(printf, 1, 2)));

void html_startBar(int width, int height);
void html_barSegment(double width, const char *colour);
void html_endBar();

const char *html_linkAttrText(const char *href, const char *attributes, const char *text);
void html_linkAttr(const char *href, const char *attributes, const char *text);
const char *html_linkText(const char *href, const char *text);
void html_link(const char *href, const char *text);
const char *html_imageText(const char *file);
const char *html_imageTitleText(const char *file, const char *title);
void html_image(const char *file);
void html_imageTitle(const char *file, const char *title);
void html_commandLine(char **argv, int argc, const char *tool);

// The text with & < > " ' written as character references.
const char *html_escape(const char *text);

// Tests only: closes whatever is open and forgets the state.
void html_reset();
