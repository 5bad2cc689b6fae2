#!/usr/bin/env python3
"""Lists every declaration of the public header that has no comment of its
own directly above it.

A declaration is a QUORVEL_API function, a typedef, or a struct/enum
definition at file scope. Its first line must follow a line that ends a
comment ("*/" or a "//" line), or its last line must carry a comment behind
the declaration. A section banner ("/* ---- ... */") does not count, and a
comment over a group counts for the first declaration only. Exits 1 and
prints file:line: name for each declaration that lacks one.
"""
import re
import sys

DECL_START = re.compile(r'^(QUORVEL_API\b|typedef\b|struct\s+\w+\s*\{|enum\s+\w+\s*\{)')
TYPE_BODY = re.compile(r'^(?:typedef\s+)?(?:struct|enum)\s+(\w+)\s*\{')
FUNCTION_POINTER = re.compile(r'^typedef\b[^;]*?\(\s*\*\s*(\w+)\s*\)')
PLAIN_TYPEDEF = re.compile(r'^typedef\b[^;]*?(\w+)\s*;')
FUNCTION = re.compile(r'(\w+)\s*\(')


def declaration_name(lines, first):
    """The declared name; the declaration may run over several lines."""
    text = ''
    for line in lines[first:first + 8]:
        text += ' ' + line.strip()
        if ';' in line or '{' in line:
            break
    text = text.strip()
    for pattern in (TYPE_BODY, FUNCTION_POINTER, PLAIN_TYPEDEF, FUNCTION):
        m = pattern.search(text)
        if m:
            return m.group(1)
    return text


def ends_comment(line):
    """A line holding only a comment, or the last line of one; a comment
    trailing code (a macro, a member) does not count, nor a banner."""
    s = line.strip()
    if not (s.startswith('//') or (s.startswith(('/*', '*')) and s.endswith('*/'))):
        return False
    text = s.lstrip('/').lstrip('*').rstrip('/').rstrip('*').strip()
    return not text.startswith('--')


def last_line(lines, first):
    """Index of the line that ends the declaration starting at first."""
    for i in range(first, min(first + 8, len(lines))):
        code = lines[i].split('/*')[0].split('//')[0]
        if ';' in code or '{' in code:
            return i
    return first


def trailing_comment(line):
    """A comment standing behind the code of a declaration's last line."""
    code_end = line.find(';')
    if code_end < 0:
        return False
    rest = line[code_end + 1:].strip()
    return rest.startswith('//') or (rest.startswith('/*') and rest.endswith('*/') and len(rest) > 4)


def uncommented(lines):
    missing = []
    depth = 0  # brace depth inside a struct/enum body (its members are not checked)
    for i, line in enumerate(lines):
        if depth == 0 and DECL_START.match(line):
            previous = lines[i - 1] if i > 0 else ''
            if not ends_comment(previous) and not trailing_comment(lines[last_line(lines, i)]):
                missing.append((i + 1, declaration_name(lines, i)))
        # The header holds no code: braces open and close type bodies, and
        # the extern "C" block, which does not count as a body.
        if not line.lstrip().startswith(('/*', '*', '//')) and 'extern "C"' not in line:
            depth = max(0, depth + line.count('{') - line.count('}'))
    return missing


# The checker's own cases: which declarations of this text lack a comment.
SELF_TEST_TEXT = """\
/* Group comment over a pair. */
typedef struct Handle Handle;
typedef int (*Callback)(void *data);
/* A record. */
typedef struct Record {
  int field;
  struct Inner { int x; } inner;
} Record;
typedef enum Kind {
  KIND_A = 0
} Kind;
// A line comment counts.
QUORVEL_API int quorvel_first(void);
QUORVEL_API int quorvel_second(int a,
                               int b);
/* Spread over
 * lines. */
QUORVEL_API char *quorvel_third(void);

QUORVEL_API void quorvel_fourth(void);
/* Not directly above: */

QUORVEL_API void
quorvel_fifth(void);
#define QUORVEL_SIXTH_FLAG 1 /* a trailing comment */
QUORVEL_API void quorvel_sixth(void);
QUORVEL_API void quorvel_seventh(void); /* A comment behind the declaration counts. */
QUORVEL_API void quorvel_eighth(int a,
                                int b); // So does one behind its last line.
QUORVEL_API void quorvel_ninth(void); /**/
/* ---- A section banner ---- */
QUORVEL_API void quorvel_tenth(void);
/* ------------------------------------------------------------------------
 * A section
 * ------------------------------------------------------------------------ */
QUORVEL_API void quorvel_eleventh(void);
/* -1 for a negative count (a comment, not a banner). */
QUORVEL_API void quorvel_twelfth(int count);
"""
SELF_TEST_EXPECTED = ['Callback', 'Kind', 'quorvel_second', 'quorvel_fourth', 'quorvel_fifth',
                      'quorvel_sixth', 'quorvel_ninth', 'quorvel_tenth', 'quorvel_eleventh']


def self_test():
    found = [name for _, name in uncommented(SELF_TEST_TEXT.split('\n'))]
    if found != SELF_TEST_EXPECTED:
        print(f'self-test: found {found}, expected {SELF_TEST_EXPECTED}', file=sys.stderr)
        return 1
    return 0


def main():
    if self_test():
        return 1
    if len(sys.argv) != 2:
        print('usage: check_comments.py include/quorvel.h', file=sys.stderr)
        return 2
    with open(sys.argv[1], encoding='utf-8') as f:
        lines = f.read().split('\n')
    missing = uncommented(lines)
    for line_no, name in missing:
        print(f'{sys.argv[1]}:{line_no}: {name} has no comment line of its own')
    if missing:
        print(f'{len(missing)} declaration(s) without their own comment', file=sys.stderr)
        return 1
    count = sum(1 for l in lines if DECL_START.match(l))
    print(f'all {count} declarations carry their own comment')
    return 0


if __name__ == '__main__':
    sys.exit(main())
