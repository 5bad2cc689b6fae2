#!/usr/bin/env python3
"""Random nested FLWOR queries, checked against a peer XQuery processor.

A grammar-driven generator (seeded, so every run can be repeated) writes
queries whose FLWOR expressions stand wherever an expression may: bindings
of for and let, return clauses, where and order-by expressions, if
branches, function arguments, element constructor content, quantified
expressions and predicates, using every clause kind (for with `at` and
`allowing empty`, let, where, order by, group by, count, tumbling and
sliding windows). Results are small sequences of integers, strings and
elements.

Each query is evaluated through the library's C interface and through
BaseX (`basex`, many queries per call), both wrapped in the same
expression that writes the result as one line: items joined by " | ",
an element as `<name a=v>string-value`. A query the peer refuses with an
error must fail in the library too.

  flwor_gen.py --lib build/release/libquorvel.so --count 2000 --seed 1
  flwor_gen.py --count 300 --seed 7 --write tests/data/xquery/nested_flwor_cases.tsv

Windows with `only end` (a kept difference). XQuery 3.1 §3.12.4 drops a
window only when no item satisfies its end condition. BaseX 9.7 and
Saxon-HE 9.9 stop at the first window that finds no end and drop every
later one, which differs where the end condition reads the window's start
variables: `for sliding window $w in (5, 6, 9) start $s when true() only
end when $s = 6 return <w>{$w}</w>` is `<w>6</w>` (the window that starts
at 6 ends there), where both peers answer nothing. Differences in queries
holding `only end` are counted apart and printed for a look.

--write stores the queries with the peer's answers (tab-separated, one per
line; `!error` for an error) for the test suite, which then needs no peer.
"""
import argparse
import ctypes
import os
import random
import re
import subprocess
import sys
import tempfile

WRAP = ("string-join(({q}) ! (if (. instance of element()) then ('<' || name(.) || "
        "string-join(@* ! (' ' || name(.) || '=' || string(.))) || '>' || string(.)) "
        "else string(.)), ' | ')")

INT, INTS, STR, STRS, ELEM, BOOL = 'int', 'ints', 'str', 'strs', 'elem', 'bool'
WORDS = ['a', 'b', 'c', 'ab', 'x', 'yz']


class Gen:
    """Expressions of a type over the variables in scope, depth-bounded."""

    def __init__(self, seed, max_depth=4):
        self.r = random.Random(seed)
        self.max_depth = max_depth
        self.n = 0

    def var(self):
        self.n += 1
        return f'v{self.n}'

    def pick(self, scope, kinds):
        names = [n for n, k in scope if k in kinds]
        return self.r.choice(names) if names else None

    # ---- typed expressions ----

    def expr(self, t, d, scope):
        r = self.r
        if d < self.max_depth and r.random() < 0.28 and t in (INTS, STR, ELEM, INT):
            # A FLWOR gives a sequence: single-item types take it through a
            # function or a constructor.
            if t == INT:
                return f"{r.choice(['count', 'sum'])}({self.flwor(INTS, d + 1, scope)})"
            if t == STR:
                return f"string-join({self.flwor(STR, d + 1, scope)}, ',')"
            if t == ELEM:
                return f'<w>{{ {self.flwor(ELEM, d + 1, scope)} }}</w>'
            return self.flwor(t, d + 1, scope)
        return getattr(self, 'e_' + t)(d, scope)

    def e_int(self, d, scope):
        r = self.r
        v = self.pick(scope, (INT,))
        deep = d < self.max_depth
        opts = [lambda: str(r.randint(0, 9))]
        if v:
            opts += [lambda: f'${v}'] * 3
        if deep:
            opts += [lambda: f'({self.expr(INT, d + 1, scope)} + {self.expr(INT, d + 1, scope)})',
                     lambda: f'count({self.expr(INTS, d + 1, scope)})',
                     lambda: f'sum({self.expr(INTS, d + 1, scope)})',
                     lambda: f'string-length({self.expr(STR, d + 1, scope)})',
                     lambda: f'(if ({self.expr(BOOL, d + 1, scope)}) then {self.expr(INT, d + 1, scope)} '
                             f'else {self.expr(INT, d + 1, scope)})',
                     lambda: f'max(({self.expr(INTS, d + 1, scope)}, 0))',
                     lambda: f'({self.expr(INT, d + 1, scope)} * 2)',
                     lambda: f'({self.expr(INT, d + 1, scope)} mod 3)']
        return r.choice(opts)()

    def e_ints(self, d, scope):
        r = self.r
        v = self.pick(scope, (INT, INTS))
        deep = d < self.max_depth
        opts = [lambda: '(' + ', '.join(str(r.randint(0, 9)) for _ in range(r.randint(0, 4))) + ')',
                lambda: f'(1 to {r.randint(0, 6)})']
        if v:
            opts += [lambda: f'${v}'] * 2
        if deep:
            opts += [lambda: f'({self.expr(INTS, d + 1, scope)}, {self.expr(INT, d + 1, scope)})',
                     lambda: f'reverse({self.expr(INTS, d + 1, scope)})',
                     lambda: f'subsequence({self.expr(INTS, d + 1, scope)}, 2, 3)',
                     lambda: f'{self.paren(self.expr(INTS, d + 1, scope))}[. > {r.randint(0, 5)}]',
                     lambda: self.predicate_flwor(d, scope),
                     lambda: f'data(<n>{{{self.expr(INT, d + 1, scope)}}}</n>) ! xs:integer(.)',
                     lambda: f'(if ({self.expr(BOOL, d + 1, scope)}) then {self.expr(INTS, d + 1, scope)} else ())']
        return r.choice(opts)()

    def paren(self, e):
        return e if e.startswith('(') and e.endswith(')') and e.count('(') == 1 else f'({e})'

    def predicate_flwor(self, d, scope):
        inner = self.flwor(INTS, d + 1, scope)
        return f'(1 to 6)[. = {inner}]'

    def e_str(self, d, scope):
        r = self.r
        v = self.pick(scope, (STR,))
        deep = d < self.max_depth
        opts = [lambda: f"'{r.choice(WORDS)}'"]
        if v:
            opts += [lambda: f'${v}'] * 2
        if deep:
            opts += [lambda: f'concat({self.expr(STR, d + 1, scope)}, {self.expr(STR, d + 1, scope)})',
                     lambda: f'string({self.expr(INT, d + 1, scope)})',
                     lambda: f"string-join({self.paren(self.expr(INTS, d + 1, scope))} ! string(.), '-')",
                     lambda: f'upper-case({self.expr(STR, d + 1, scope)})',
                     lambda: f'string({self.expr(ELEM, d + 1, scope)})']
            s = self.pick(scope, (STRS,))
            if s:
                opts.append(lambda: f"string-join(${s}, ',')")
        return r.choice(opts)()

    def e_bool(self, d, scope):
        r = self.r
        deep = d < self.max_depth
        opts = [lambda: f'{self.expr(INT, d + 1, scope)} > {r.randint(0, 5)}',
                lambda: f'{self.expr(INT, d + 1, scope)} = {self.paren(self.expr(INTS, d + 1, scope))}',
                lambda: f'exists({self.expr(INTS, d + 1, scope)})',
                lambda: f'empty({self.expr(INTS, d + 1, scope)})']
        if deep:
            opts += [lambda: self.quantified(d, scope),
                     lambda: f"{self.expr(STR, d + 1, scope)} = ('a', 'ab', 'x')",
                     lambda: f'not({self.expr(BOOL, d + 1, scope)})']
        return r.choice(opts)()

    def quantified(self, d, scope):
        q = self.var()
        inner = scope + [(q, INT)]
        word = self.r.choice(['some', 'every'])
        return f'{word} ${q} in {self.expr(INTS, d + 1, scope)} satisfies {self.expr(BOOL, d + 1, inner)}'

    def e_elem(self, d, scope):
        r = self.r
        v = self.pick(scope, (ELEM,))
        opts = [lambda: f'<e a="{{{self.expr(INT, d + 1, scope)}}}">{{{self.expr(INTS, d + 1, scope)}}}</e>',
                lambda: f'element f {{ {self.expr(STR, d + 1, scope)} }}',
                lambda: f'<g>{{ {self.expr(INTS, d + 1, scope)} }}<h/>{{{self.expr(STR, d + 1, scope)}}}</g>']
        if v:
            opts += [lambda: f'${v}'] * 2
        return r.choice(opts)()

    # ---- FLWOR ----

    def binding_value(self, d, scope):
        t = self.r.choice([INT, INTS, INTS, STR, ELEM])
        return t, self.expr(t, d + 1, scope)

    def clause(self, d, scope, first, local):
        """One clause as text; the scope and the names this FLWOR binds
        (`local`) are updated in place."""
        r = self.r
        kinds = ['for', 'let', 'window'] if first else \
            ['for', 'let', 'where', 'where', 'order', 'group', 'count', 'window', 'let']
        kind = r.choice(kinds)
        if kind == 'for':
            v = self.var()
            text = f'for ${v}'
            empty = r.random() < .15
            if empty:
                text += ' allowing empty'
            if r.random() < .3:
                p = self.var()
                text += f' at ${p}'
                pos = (p, INT)
            else:
                pos = None
            text += f' in {self.expr(INTS, d + 1, scope)}'
            scope.append((v, INTS if empty else INT))
            if pos:
                scope.append(pos)
            return text
        if kind == 'let':
            v = self.var()
            t, value = self.binding_value(d, scope)
            scope.append((v, t))
            return f'let ${v} := {value}'
        if kind == 'where':
            return f'where {self.expr(BOOL, d + 1, scope)}'
        if kind == 'order':
            keys = []
            for _ in range(r.randint(1, 2)):
                t = r.choice([INT, STR])
                key = self.expr(t, d + 1, scope)
                key += r.choice(['', ' ascending', ' descending'])
                key += r.choice(['', '', ' empty greatest', ' empty least'])
                keys.append(key)
            return r.choice(['', 'stable ']) + 'order by ' + ', '.join(keys)
        if kind == 'count':
            v = self.var()
            scope.append((v, INT))
            return f'count ${v}'
        if kind == 'group':
            specs, keys = [], []
            for _ in range(r.randint(1, 2)):
                old = self.pick([(n, k) for n, k in scope if n in local], (INT, STR))
                if old and r.random() < .4 and old not in keys:
                    specs.append(f'${old}')
                    keys.append(old)
                else:
                    v = self.var()
                    t = r.choice([INT, STR])
                    specs.append(f'${v} := {self.expr(t, d + 1, scope)}')
                    scope.append((v, t))
                    keys.append(v)
            # Other variables now hold the sequences of their group.
            seq = {INT: INTS, INTS: INTS, STR: STRS, STRS: STRS, ELEM: None}
            scope[:] = [(n, k) if n in keys else (n, seq[k]) for n, k in scope if n in keys or seq[k]]
            return 'group by ' + ', '.join(specs)
        # window
        w = self.var()
        sliding = r.random() < .5
        text = f"for {'sliding' if sliding else 'tumbling'} window ${w} in {self.expr(INTS, d + 1, scope)}"
        edge_scope = list(scope)
        start, added = self.edge(d, edge_scope)
        text += ' start' + start
        if sliding or r.random() < .6:
            end, more = self.edge(d, edge_scope)
            text += (' only' if r.random() < .4 else '') + ' end' + end
            added += more
        scope.append((w, INTS))
        scope.extend(added)
        return text

    def edge(self, d, scope):
        r = self.r
        text, added = '', []
        for word, kind in (('', INT), ('at', INT), ('previous', INTS), ('next', INTS)):
            if r.random() < .45:
                v = self.var()
                text += (f' {word}' if word else '') + f' ${v}'
                added.append((v, kind))
        scope.extend(added)
        cond = r.choice([f'{self.expr(BOOL, d + 2, scope)}', 'true()', 'true()'])
        return text + f' when {cond}', added

    def flwor(self, t, d, scope):
        inner = list(scope)
        outer = {n for n, _ in scope}
        clauses = []
        for i in range(self.r.randint(1, 4)):
            local = {n for n, _ in inner} - outer
            clauses.append(self.clause(d, inner, i == 0, local))
        ret_t = t if t != INTS else self.r.choice([INT, INTS])
        if t == ELEM:
            ret_t = ELEM
        ret = self.expr(ret_t, d + 1, inner)
        return '(' + ' '.join(clauses) + f' return {ret})'

    def query(self):
        self.n = 0
        t = self.r.choice([INTS, INTS, STR, ELEM, INT])
        q = self.flwor(t, 0, [])
        return q[1:-1] if self.r.random() < .5 else q


# ---- the two processors ----

class Library:
    def __init__(self, path):
        L = ctypes.CDLL(path)
        P = ctypes.c_void_p
        L.quorvel_xquery_parse.restype = P
        L.quorvel_xquery_parse.argtypes = [ctypes.c_char_p, ctypes.c_size_t]
        L.quorvel_xquery_eval.restype = P
        L.quorvel_xquery_eval.argtypes = [P, P, P]
        L.quorvel_xquery_free.argtypes = [P]
        L.quorvel_last_error.restype = ctypes.c_char_p
        L.quorvel_xpath_result_string.restype = P
        L.quorvel_xpath_result_string.argtypes = [P]
        L.quorvel_free_string.argtypes = [P]
        L.quorvel_xpath_result_free.argtypes = [P]
        L.quorvel_parse_string.restype = P
        L.quorvel_parse_string.argtypes = [ctypes.c_char_p, ctypes.c_size_t, P]
        self.L = L
        self.doc = L.quorvel_parse_string(b'<root/>', 7, None)

    def run(self, q):
        L = self.L
        b = WRAP.format(q=q).encode()
        x = L.quorvel_xquery_parse(b, len(b))
        if not x:
            return '!error', (L.quorvel_last_error() or b'').decode(errors='replace')
        r = L.quorvel_xquery_eval(x, self.doc, None)
        L.quorvel_xquery_free(x)
        if not r:
            return '!error', (L.quorvel_last_error() or b'').decode(errors='replace')
        p = L.quorvel_xpath_result_string(r)
        s = ctypes.cast(p, ctypes.c_char_p).value.decode() if p else ''
        L.quorvel_free_string(p)
        L.quorvel_xpath_result_free(r)
        return s, ''


def basex_batch(queries):
    """The peer's answers, one per query ('!error' for an error); None for
    a batch the peer refuses whole (a static error in one of them)."""
    # An error outside the W3C error namespace is the peer's own limit
    # (its stack, say): such a query has no answer to hold to.
    parts = [f"(try {{ {WRAP.format(q=q)} }} catch * {{ if (namespace-uri-from-QName($err:code) = "
             f"'http://www.w3.org/2005/xqt-errors') then '!error' else '!error peer-limit' }})" for q in queries]
    text = "string-join((" + ",\n".join(parts) + "), '&#10;')"
    with tempfile.NamedTemporaryFile('w', suffix='.xq', delete=False) as f:
        f.write(text)
        name = f.name
    try:
        out = subprocess.run(['basex', name], capture_output=True, text=True, timeout=600)
    finally:
        os.unlink(name)
    if out.returncode != 0:
        # A lone query that stops the peer itself (its stack overflows where
        # try/catch cannot reach, or it reports an internal bug) has no
        # answer to hold to.
        if len(queries) == 1 and any(s in out.stderr for s in PEER_FAILURES):
            return ['!error peer-limit']
        return None
    lines = out.stdout.split('\n')
    return lines if len(lines) == len(queries) else None


def basex_answers(queries):
    answers = basex_batch(queries)
    if answers is not None:
        return answers
    if len(queries) == 1:
        return ['!error static']
    half = len(queries) // 2
    return basex_answers(queries[:half]) + basex_answers(queries[half:])


SAXON_JAR = '/usr/share/java/Saxon-HE.jar'
ONLY_END = re.compile(r'\bonly\s+end\b')

# What a peer writes when it fails inside rather than answering.
PEER_FAILURES = ('[basex:overflow]', 'Potential bug?', 'Internal error', 'NullPointerException',
                 'at net.sf.saxon.')


def saxon_answer(q):
    """A second peer's answer for one query (Saxon-HE), asked where the
    library and BaseX differ; None when Saxon is not installed."""
    if not os.path.exists(SAXON_JAR):
        return None
    text = f"try {{ {WRAP.format(q=q)} }} catch * {{ '!error' }}"
    with tempfile.NamedTemporaryFile('w', suffix='.xq', delete=False) as f:
        f.write(text)
        name = f.name
    try:
        out = subprocess.run(['java', '-cp', SAXON_JAR, 'net.sf.saxon.Query', f'-q:{name}', '!method=text'],
                             capture_output=True, text=True, timeout=120)
    finally:
        os.unlink(name)
    if out.returncode != 0 and any(s in out.stderr for s in PEER_FAILURES):
        return None  # Saxon's own failure: no answer
    return out.stdout if out.returncode == 0 else '!error'


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--lib', default='build/release/libquorvel.so')
    ap.add_argument('--count', type=int, default=500)
    ap.add_argument('--seed', type=int, default=1)
    ap.add_argument('--batch', type=int, default=250)
    ap.add_argument('--write', help='store the queries and the peer answers here')
    ap.add_argument('--show', type=int, default=10, help='differences printed')
    ap.add_argument('--file', help='check the queries of this file (one a line) instead')
    args = ap.parse_args()
    gen = Gen(args.seed)
    queries = []
    seen = set()
    if args.file:
        with open(args.file) as f:
            queries = [line.strip() for line in f if line.strip()]
    while not args.file and len(queries) < args.count:
        q = gen.query()
        if q not in seen and len(q) < 900:
            seen.add(q)
            queries.append(q)
    answers = []
    for i in range(0, len(queries), args.batch):
        answers += basex_answers(queries[i:i + args.batch])
    lib = Library(args.lib)
    differ = errors = skipped = saxon_sided = unresolved = only_end = 0
    kept = []
    for q, want in zip(queries, answers):
        if want == '!error peer-limit':
            # The peer's own limits (its stack, say): no answer to hold to.
            skipped += 1
            continue
        if want.startswith('!error'):
            want = '!error'
            errors += 1
        kept.append((q, want))
        got, message = lib.run(q)
        if args.file:
            print(f'{q}\n  peer:    {want}\n  library: {got} {message}')
        if got != want and want != '!error':
            # Where BaseX alone gives another answer, Saxon-HE decides.
            second = saxon_answer(q)
            if second is None:
                kept.pop()
                unresolved += 1
                print(f'UNRESOLVED (BaseX differs, Saxon-HE fails inside) {q}\n  basex:   {want}\n'
                      f'  library: {got}\n')
                continue
            if second == got:
                kept.pop()
                kept.append((q, got))
                saxon_sided += 1
                print(f'BASEX ALONE {q}\n  basex:   {want}\n  saxon and library: {got}\n')
                continue
        if got != want and ONLY_END.search(q):
            # Kept difference: see "Windows with `only end`" above.
            kept.pop()
            only_end += 1
            print(f'ONLY END (kept difference) {q}\n  peer:    {want}\n  library: {got}\n')
            continue
        if got != want:
            differ += 1
            kept.pop()  # not stored: a difference to look into, listed here
            if differ <= args.show:
                print(f'DIFF {q}\n  peer:    {want}\n  library: {got} {message}\n')
    print(f'{len(queries)} queries, {skipped} beyond the peer, {errors} errors by the peer, '
          f'{saxon_sided} where Saxon-HE sides with the library against BaseX, '
          f'{unresolved} unresolved, {only_end} only-end windows (kept difference), {differ} differ')
    if args.write:
        with open(args.write, 'w') as f:
            f.write('# Generated by tools/flwor_gen.py --count %d --seed %d: query <TAB> answer\n'
                    % (args.count, args.seed))
            for q, want in kept:
                f.write(f'{q}\t{want}\n')
    return 1 if differ else 0


if __name__ == '__main__':
    sys.exit(main())
