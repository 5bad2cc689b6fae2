"""Where ElementTree (expat) places errors that the library places
elsewhere: the library reports a construct at its start, expat at the
token it could not read."""

import re

__all__ = ["expat_place"]

# Characters expat's prolog tokenizer reads as one name token.
_NAME_RUN = re.compile(rb"[A-Za-z0-9_:.\-\x80-\xff]*")


def _offset(text, line, column):
    """Byte offset of a 1-based (line, byte column) in text, or None."""
    at = 0
    for _ in range(line - 1):
        at = text.find(b"\n", at)
        if at < 0:
            return None
        at += 1
    at += column - 1
    return at if at <= len(text) else None


def expat_place(wording, prolog, line, column):
    """(wording, line, column) moved to where expat reports it. prolog is
    the input read before the root (None once the root has started);
    column is 1-based."""
    if wording == "mismatched tag":
        return wording, line, column + 2  # at the end tag's name
    if wording == "syntax error" and prolog is not None:
        # Text before the root: a run of name characters ended by the end
        # of the input, a space or '>' is a syntax error at its start;
        # ended by anything else, an invalid token there.
        start = _offset(prolog, line, column)
        if start is None or start >= len(prolog):
            return wording, line, column
        end = _NAME_RUN.match(prolog, start).end()
        if end < len(prolog) and prolog[end:end + 1] not in b" \t\r\n>":
            return "not well-formed (invalid token)", line, column + (end - start)
    return wording, line, column
