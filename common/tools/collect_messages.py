#!/usr/bin/env python3
"""Collect the numbered messages quoted in the design documents.

Usage: collect_messages.py DOCDIR --fixes catalogue_fixes.txt
           --out ../alert_catalogue.txt --notes ../alert_catalogue_notes.txt
           [--review REVIEW] [--dump DUMP]

Every message the tool chain issues is written down in the design documents
with its number, kind, warning level and text, in several forms: prose
("fatal 922 "text"", "message 714 "text" (error)"), list items
("- 107, warning, level 0: "text"") and table rows
("| 296 | fatal | "out of memory" |"). This script finds them, merges what
the different places say about one number, applies the hand-made decisions
of the fixes file and writes the catalogue source, the notes (inferred kinds,
clashes), a review listing with the origin of every entry and a dump of
everything collected.
"""
import argparse
import collections
import glob
import os
import re
import sys

KINDWORD = r'(?:fatal|errors?|warnings?|advisory|advisories|informational|messages?)'
HEADING = re.compile(r'^# (?:[^:]*: )?(.*)$')
DELIM = set(' ,.;:)|]}')


def quotes(line):
    """Yield (start, end, text) of each double-quoted text of a line.

    A quote inside a text opens an inner quote when it is not followed by a
    delimiter; the inner quote closes at the next quote. So
    "chip "%s" not present" is one text."""
    i, n = 0, len(line)
    while i < n:
        if line[i] != '"':
            i += 1
            continue
        start, j, inner = i, i + 1, False
        while j < n:
            if line[j] == '"':
                nxt = line[j + 1] if j + 1 < n else ''
                short = re.match(r'"[^" ]{1,3}"', line[j:])
                if not inner and short and line[j - 1] in ' (' and j - 1 > start:
                    # a short quoted token inside: "misplaced "?" or ":""
                    j += short.end()
                    continue
                if inner:
                    inner = False
                elif nxt == '' or nxt in DELIM or nxt == '"':
                    break
                else:
                    inner = True
            j += 1
        if j >= n:
            yield start, n, line[start + 1:]
            return
        yield start, j + 1, line[start + 1:j]
        i = j + 1


def kind_of(phrase):
    """Kind letter and level of a phrase such as 'warning (level 2), once'.

    Kinds: F fatal, E error, M message, W warning; 'M?' for the bare word
    "message", which names a message of any kind."""
    s = phrase.lower()
    level = None
    m = re.search(r'level\s*(-?\d+)', s)
    if m:
        level = int(m.group(1))
    kind = None
    if re.search(r'\bfatal', s):
        kind = 'F'
    elif re.search(r'\bwarnings?\b', s):
        kind = 'W'
        m = re.search(r'\bwarnings?\s+(-?\d)\b(?!\d)', s)
        if level is None and m and not re.search(r'warnings?\s+-?\d\d', s):
            level = int(m.group(1))
    elif re.search(r'\berrors?\b', s):
        kind = 'E'
    elif re.search(r'\badvisor|\binformational|\bkind m\b', s):
        kind = 'M'
    elif re.search(r'\bmessages?\b', s):
        kind = 'M?'
    if level is not None and kind in (None, 'M?'):
        kind = 'W'
    return kind, level


# The words between "message 123" and a quote that still make the quote the
# message's text; anything else ("with", "naming", ...) makes it an argument.
GAP_OK = re.compile(
    r'^\s*(?:once(?: per [a-z ]+?)?\s*)?'
    r'(?P<paren>\((?:fatal|errors?|warning|advisory|message|level|kind|internal|once)[^()"]*\))?'
    r'\s*[:,]?\s*'
    r'(?P<open>\(\s*(?:(?:fatal|error|warning|advisory|kind m)[^()"]*,\s*)?)?$'
    r'|^\s*,(?P<listkind>\s*(?:fatal|error|warning|advisory|message)[^"():]*):\s*$', re.I)


def unescape(text):
    """Quotes written as \\" inside a text; a lone \\" is a backslash in quotes."""
    if text.count('\\"') >= 2 and text.count('\\"') % 2 == 0:
        return text.replace('\\"', '"')
    return text


class Doc:
    def __init__(self, path):
        self.name = os.path.basename(path)
        self.lines = open(path, encoding='utf-8').read().split('\n')


def table_cells(line):
    return [c.strip() for c in line.strip().strip('|').split('|')]


def collect(docdir, skips):
    obs = []

    def add(num, text, kind, level, doc, ln, sect, rule):
        obs.append(dict(num=int(num), text=text, kind=kind, level=level,
                        where='%s:%d' % (doc.name, ln), sect=sect, rule=rule))

    for path in sorted(glob.glob(os.path.join(docdir, '*.md'))):
        doc = Doc(path)
        sect = 'Overview'
        header = None
        for ln, line in enumerate(doc.lines, 1):
            m = HEADING.match(line)
            if m:
                sect = m.group(1)
                continue
            if line.startswith('|'):
                if ln == 1 or not doc.lines[ln - 2].startswith('|'):
                    header = [h.lower() for h in table_cells(line)]
                    continue
                if re.match(r'^\|[-| :]+\|$', line):
                    continue
            else:
                header = None
            if any(f == doc.name and lo <= ln <= hi for f, lo, hi in skips):
                continue
            if header and header[0] in ('number', 'message') and ({'kind', 'text'} & set(header)):
                if table_row(header, line, doc, ln, sect, add):
                    continue
            inline(header, line, doc, ln, sect, add)
            kinds_only(line, doc, ln, sect, add)
    return obs


def table_row(header, line, doc, ln, sect, add):
    """A row of a table whose first column is the message number."""
    cells = table_cells(line)
    m = re.match(r'^(\d{1,4})$', cells[0])
    if not m:
        return False
    kindcell = ''
    for i, h in enumerate(header):
        if h == 'kind' and i < len(cells):
            kindcell = cells[i]
    for cell in cells[1:]:
        if cell.startswith('"'):
            _, end, text = next(quotes(cell))
            kind, level = kind_of(kindcell or cell[end:end + 40])
            if kind == 'M?' and kindcell:
                kind = 'M'
            add(m.group(1), unescape(text), kind, level, doc, ln, sect, 'table')
            return True
    return False


def inline(header, line, doc, ln, sect, add):
    spans = list(quotes(line))
    prev = 0
    for a, b, text in spans:
        pre = line[prev:a]
        prevend, prev = prev, b
        # The nearest number before the quote that the words around make a
        # message number and the quote its text.
        for m in reversed(list(re.finditer(r'(?<![\w.,])(\d{1,4})(?![\w.]|\.\d|,\d)', pre))):
            g = GAP_OK.match(pre[m.end():])
            if not g:
                continue
            found = classify(header, line, spans, prevend, pre, m, g)
            if found:
                rule, phrase = found
                break
        else:
            continue
        phrase += ' ' + ' '.join(g.group(k) or '' for k in ('paren', 'open', 'listkind'))
        after = re.match(r'\s*\(([^()]*)\)', line[b:b + 60])
        if after and re.search(KINDWORD + r'|level', after.group(1), re.I):
            phrase += ' ' + after.group(1)
        after = re.match(r'\s*,\s*((?:fatal|error|warning|advisory)[^()"]*)([,)])', line[b:b + 60], re.I)
        if after and (g.group('open') or after.group(2) == ')'):
            phrase += ' ' + after.group(1)
        kind, level = kind_of(phrase)
        if kind == 'M?' and rule == 'cell' and re.search(r'\bmessage\s*$', phrase):
            kind = 'M'
        add(m.group(1), unescape(text), kind, level, doc, ln, sect, rule)


def classify(header, line, spans, prevend, pre, m, g):
    """(rule, kind phrase) when number m before a quote is a message number."""
    before = line[:prevend] + pre[:m.start()]
    bm = re.search(r'((?:fatal|error|warning|advisory|informational|internal)?\s*'
                   + KINDWORD + r')\s*$', before, re.I)
    if bm:
        if re.search(r'internal error\s*$', before, re.I):
            return None
        return 'prose', bm.group(1)
    lm = re.match(r'^\s*- \d+,([^":]*):', line)
    if lm and re.match(r'^\s*- $', before):
        return 'list', lm.group(1)
    if continues_list(line, spans, m.start() + prevend):
        return 'continued', ''
    if header is not None and re.search(r'\|\s*$', before) and any('message' in h for h in header):
        cells = table_cells(line)
        return 'cell', ' '.join(cells[i] for i, h in enumerate(header) if h == 'kind' and i < len(cells))
    # "1043 "text"", "865 (warning, level 6) "text"", "(1201, "text""
    bare = re.match(r'^\s*(\((?:fatal|error|warning|advisory|level)[^()"]*\))?\s*(,?)\s*\(?$', pre[m.end():], re.I)
    if bare and bare.group(2) and not before.endswith('('):
        bare = None
    if int(m.group(1)) >= 100 and bare:
        return 'bare', bare.group(1) or ''
    return None


def continues_list(line, spans, pos):
    """Whether pos is a number continuing a list like 'messages 12 "a", 13 "b"'."""
    head = ''
    last = 0
    for a, b, _ in spans:
        if a >= pos:
            break
        head += line[last:a] + 'Q'
        last = b
    head += line[last:pos]
    return re.search(KINDWORD + r'\s+\d{1,4}\s*(?:Q\s*(?:\([^()]*\))?\s*)?'
                     r'(?:(?:,|\band|\bor)\s*\d{1,4}\s*(?:Q\s*(?:\([^()]*\))?\s*)?)*'
                     r'(?:,|\band\b|\bor\b)\s*$', head, re.I) is not None


def kinds_only(line, doc, ln, sect, add):
    """Statements that give numbers a kind without a text."""
    for m in re.finditer(r'\b(fatal|error|warning|advisory)(?: message)? (\d{1,4})\b(?!\s*"|\.\d)'
                         r'(?:\s*\((?:warning,\s*)?level (-?\d+)\))?', line, re.I):
        if re.search(r'internal\s*$', line[:m.start()], re.I):
            continue
        if line[m.start() - 1:m.start()] == '(' and line[m.end():m.end() + 1] in (')', ','):
            continue
        kind, level = kind_of(m.group(1) + (' level ' + m.group(3) if m.group(3) else ''))
        add(m.group(2), None, kind, level, doc, ln, sect, 'kind')
    # "Errors 112, 113; warnings 111, 137", "the deferred messages 763 to 768 are warnings"
    for m in re.finditer(r'\b(fatal|errors|warnings|advisories)(?: messages)?(?:\s*\((?:warning,\s*)?level (-?\d+)\))?\s*:?\s+'
                         r'(\d{3,4}(?:(?:,\s+|\s+and\s+|\s+to\s+|-)\d{3,4})*)\b', line, re.I):
        kind, level = kind_of(m.group(1) + (' level ' + m.group(2) if m.group(2) else ''))
        for n in numbers_of(m.group(3)):
            add(n, None, kind, level, doc, ln, sect, 'kind')
    for m in re.finditer(r'(?<![\w.,])(\d{3,4}) \(((?:fatal|error|warning|advisory|level -?\d)[^()"]*)\)', line):
        kind, level = kind_of(m.group(2))
        add(m.group(1), None, kind, level, doc, ln, sect, 'kind')
    # "714, 718 and 1082 are errors", "109 is fatal"
    for m in re.finditer(r'(?<![\d,.\u2212-])((?:\b\d{1,4}\b(?:,\s+|\s+and\s+|\s+or\s+|\s+to\s+))*\b\d{1,4})\s+(?:is|are)\s+'
                         r'(?:an?\s+)?(fatal|errors?|warnings?|advisory|advisories)\b(?!\s*\d)', line):
        kind, level = kind_of(m.group(2))
        for n in numbers_of(m.group(1)):
            add(n, None, kind, level, doc, ln, sect, 'kind')


def numbers_of(text):
    """The numbers of a list such as '763 to 768, 770 and 772'."""
    out = []
    for part in re.split(r',\s*|\s+and\s+|\s+or\s+', text):
        r = re.match(r'^(\d+)(?:\s+to\s+|-)(\d+)$', part.strip())
        if r and int(r.group(2)) - int(r.group(1)) < 50:
            out.extend(range(int(r.group(1)), int(r.group(2)) + 1))
        else:
            out.extend(int(x) for x in re.findall(r'\d+', part))
    return out


WEIGHT = {'table': 4, 'list': 4, 'cell': 3, 'prose': 3, 'continued': 2, 'bare': 2, 'fixes': 100}
KIND_TOKEN = {'F': 'F', 'E': 'E', 'M': 'M'}


def read_fixes(path):
    """The hand-made decisions: observations to drop and entries to set."""
    drops, sets, notes, skips = set(), {}, [], []
    if not path:
        return drops, sets, notes, skips
    reason = ''
    for ln, line in enumerate(open(path, encoding='utf-8'), 1):
        line = line.rstrip('\n')
        if line.startswith('#'):
            reason = line.lstrip('# ').rstrip('.') if not line.startswith('#   ') else reason
            continue
        if not line.strip():
            reason = ''
            continue
        word, _, rest = line.partition(' ')
        if word == 'skip':
            f, _, lines = rest.partition(':')
            lo, _, hi = lines.partition('-')
            skips.append((f, int(lo), int(hi)))
        elif word == 'note':
            num, _, text = rest.partition(' ')
            notes.append((int(num), text))
        elif word == 'drop':
            parts = rest.split()
            drops.add((parts[0], int(parts[1]) if len(parts) > 1 else None))
        elif word in ('entry', 'kind', 'text'):
            num, _, rest = rest.partition(' ')
            fix = sets.setdefault(int(num), {})
            if word == 'entry':
                fix['kind'], _, fix['text'] = rest.partition(' ')
            elif word == 'kind':
                fix['kind'] = rest.strip()
            else:
                fix['text'] = rest
            fix['why'] = reason or 'by hand'
        else:
            sys.exit('%s:%d: unknown fix "%s"' % (path, ln, word))
    return drops, sets, notes, skips


def token_of(kind, level):
    if kind == 'W':
        return str(level if level is not None else 0)
    return KIND_TOKEN[kind]


def issuing(o):
    """Sections that only list a neighbour's services quote, they do not issue."""
    return not (o['sect'].startswith('Services of') or o['sect'] == 'Overview')


def merge(obs, drops, sets):
    by = collections.defaultdict(list)
    for o in obs:
        if (o['where'], None) in drops or (o['where'], o['num']) in drops:
            continue
        by[o['num']].append(o)
    entries, inferred, clashes = {}, [], []
    for n in sorted(set(by) | set(sets)):
        os_ = by.get(n, [])
        fix = sets.get(n, {})
        texts = collections.OrderedDict()
        for o in os_:
            if o['text'] is not None:
                w = WEIGHT[o['rule']] + (10 if issuing(o) else 0)
                texts[o['text']] = texts.get(o['text'], 0) + w
        if 'text' in fix:
            text = fix['text']
        elif texts:
            text = max(texts, key=lambda t: texts[t])
        else:
            continue
        if 'text' not in fix and len(texts) > 1:
            others = [t for t in texts if t != text]
            clashes.append((n, text, others, [o['where'] for o in os_ if o['text'] in others]))
        # Kind and level: what the places quoting this text say, then any
        # statement about the number's kind.
        kinds = collections.Counter()
        levels = collections.Counter()
        for o in os_:
            if o['kind'] in (None, 'M?'):
                continue
            w = WEIGHT.get(o['rule'], 1) if o['text'] == text else 1
            kinds[o['kind']] += w
            if o['kind'] == 'W' and o['level'] is not None:
                levels[o['level']] += w
        note = None
        if 'kind' in fix:
            tok = fix['kind']
            note = fix['why']
            if len(kinds) > 1:
                note += '; places say %s' % ', '.join(sorted(kinds))
        elif kinds:
            kind = kinds.most_common(1)[0][0]
            if len(kinds) > 1:
                note = 'kinds disagree: %s' % ', '.join('%s' % k for k in kinds)
            level = levels.most_common(1)[0][0] if levels else None
            if kind == 'W' and level is None:
                note = (note + '; ' if note else '') + 'warning without level: 0'
            tok = token_of(kind, level)
        else:
            tok = 'E'
            note = 'no kind given: error'
        if note:
            inferred.append((n, tok, note))
        entries[n] = (tok, text, [o['where'] for o in os_ if o['text'] == text] or [fix.get('why', '')])
    return entries, inferred, clashes


HEADER = """\
# The built-in message catalogue.
#
# One entry per line: the message number in decimal (0 to 10000), one or
# more blanks or tabs, the kind token, exactly one blank or tab, and the text
# up to the end of the line; blanks at the start of the text belong to it.
# Lines are at most 255 characters. A line starting with "#" is a comment.
#
# Kind tokens, judged by their first character:
#   F or f     fatal: the program ends after printing it
#   E or e     error: counted against the error limit
#   M or m     message: advisory, not counted
#   - or digit warning of that level (a signed number); warnings below the
#              warning threshold are not issued
#
# A text is the printf format of the message's arguments; %m stands for the
# system's error text. Entries must be in numeric order.
#
# Generated by common/tools/collect_messages.py; see alert_catalogue_notes.txt.
"""


def write_catalogue(path, entries):
    with open(path, 'w', encoding='utf-8') as f:
        f.write(HEADER)
        for n in sorted(entries):
            tok, text, _ = entries[n]
            line = '%d\t%s\t%s' % (n, tok, text)
            if len(line) > 255:
                sys.exit('entry %d is longer than a catalogue line' % n)
            f.write(line + '\n')


def write_notes(path, inferred, clashes, notes):
    with open(path, 'w', encoding='utf-8') as f:
        f.write('# Catalogue entries whose kind or level was inferred or decided by hand,\n'
                '# and numbers quoted with different texts (the text kept first).\n'
                '# Generated by common/tools/collect_messages.py.\n\n[inferred]\n')
        for n, tok, note in inferred:
            f.write('%d\t%s\t%s\n' % (n, tok, note))
        f.write('\n[clashes]\n')
        for n, text, others, where in clashes:
            f.write('%d\tkept "%s"\n' % (n, text))
            for t in others:
                f.write('\t\talso "%s"\n' % t)
            f.write('\t\tat %s\n' % ' '.join(sorted(set(where))))
        for n, text in notes:
            f.write('%d\t%s\n' % (n, text))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('docdir')
    ap.add_argument('--fixes')
    ap.add_argument('--out')
    ap.add_argument('--notes')
    ap.add_argument('--review')
    ap.add_argument('--dump')
    args = ap.parse_args()
    drops, sets, notes, skips = read_fixes(args.fixes)
    obs = collect(args.docdir, skips)
    if args.dump:
        with open(args.dump, 'w') as f:
            for o in sorted(obs, key=lambda o: o['num']):
                f.write('%d\t%s\t%s\t%s\t%s\t%s\t%r\n' % (o['num'], o['kind'], o['level'], o['rule'],
                                                      o['where'], o['sect'], o['text']))
    entries, inferred, clashes = merge(obs, drops, sets)
    if args.out:
        write_catalogue(args.out, entries)
    if args.notes:
        write_notes(args.notes, inferred, clashes, notes)
    if args.review:
        with open(args.review, 'w') as f:
            for n in sorted(entries):
                tok, text, where = entries[n]
                f.write('%d\t%s\t%s\t\t[%s]\n' % (n, tok, text, ' '.join(where[:3])))
    print('%d entries, %d inferred, %d clashes' % (len(entries), len(inferred), len(clashes)))


if __name__ == '__main__':
    main()
