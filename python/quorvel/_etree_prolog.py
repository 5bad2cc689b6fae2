"""The document type declaration as the etree parser hands it to the
library's push parser.

The parser reads no DTD: neither the external subset, nor parameter
entities, nor external general entities. XML 1.0 lets a reference to an
entity that only those could declare pass as no error; the etree parser
answers as lxml does without load_dtd and as ElementTree does without its
`entity` table: such a reference is an error that names the entity. The
library's push parser does that itself when asked
(QUORVEL_PARSE_UNDECLARED_ENTITY_FATAL); the prolog goes to it unchanged.

ElementTree's XMLParser.entity then supplies names such a document leaves
undeclared: the table becomes declarations at the end of the internal
subset (one is made when there is none), after the document's own, which
bind first. A document that cannot declare entities out of reach gets
nothing from the table, as in ElementTree.
"""

import re

__all__ = ["Prelude", "declared_elsewhere", "internal_subset"]

# The prolog up to the end of the document type declaration's name and
# external identifier (group 1); group 2 is what follows: '[' or '>'.
_DOCTYPE_HEAD = re.compile(
    rb"""<!DOCTYPE\s+[^\s\[>]+((?:\s+(?:SYSTEM\s+(?:"[^"]*"|'[^']*')|PUBLIC\s+(?:"[^"]*"|'[^']*')\s+"""
    rb"""(?:"[^"]*"|'[^']*')))?)\s*([\[>])""")
# The end of an internal subset.
_SUBSET_END = re.compile(rb"""\]\s*>""")
# A start tag: the root, reached without a document type declaration.
_START_TAG = re.compile(rb"""<[^!?/]""")
# A parameter entity reference.
_PE_REFERENCE = re.compile(rb"""%[^\s%;<>'"]+;""")
# Declarations of external general entities, and comments (left alone).
_UNREAD_DECLARATION = re.compile(
    rb"""<!--.*?-->|<!ENTITY\s+[^\s%]+\s+(?:SYSTEM|PUBLIC)\s(?:"[^"]*"|'[^']*'|[^>"'])*>""", re.S)
_DOCTYPE = b"<!DOCTYPE"
# Past this many bytes of prolog the declaration is passed on as it is.
_LIMIT = 1 << 20


def internal_subset(prolog):
    """The internal subset of the document type declaration in the prolog
    bytes, or None."""
    doctype = _DOCTYPE_HEAD.search(prolog)
    if doctype is None or doctype.group(2) != b"[":
        return None
    end = _SUBSET_END.search(prolog, doctype.end())
    return prolog[doctype.end():end.start()] if end is not None else None


def declared_elsewhere(prolog):
    """Whether the document type declaration in the prolog bytes may declare
    entities where the parser does not read: an external subset, a
    parameter entity reference or an external entity."""
    doctype = _DOCTYPE_HEAD.search(prolog)
    if doctype is None:
        return False
    if doctype.group(1).strip():
        return True
    subset = internal_subset(prolog) or b""
    return _PE_REFERENCE.search(subset) is not None or any(
        not m.group(0).startswith(b"<!--") for m in _UNREAD_DECLARATION.finditer(subset))


def _entity_value(text):
    """The text as a quoted entity value whose replacement text is the
    text itself (markup characters become double-escaped references)."""
    return '"' + "".join(f"&#38;#{ord(c)};" if c in "&<%\"" else c for c in text) + '"'


def _declarations(entities):
    return "".join(f"<!ENTITY {name} {_entity_value(str(value))}>" for name, value in entities.items()).encode(
        "utf-8", "surrogatepass")


class Prelude:
    """Holds back the start of a UTF-8 input until its document type
    declaration is whole (or known to be absent), passes it on prepared,
    then lets everything through unchanged."""

    def __init__(self, entities):
        self._entities = entities
        self._held = b""
        self.done = False
        # (line, column, bytes): where declarations went in, for positions
        # read past them on that line.
        self.inserted = None

    def feed(self, data, final=False):
        if self.done:
            return data
        held = self._held + data
        out = self._prepare(held, final)
        if out is None:
            # Only a start that may become a document type declaration waits.
            keep = self._undecided(held)
            self._held = held[len(held) - keep:] if keep else b""
            return held[:len(held) - keep]
        self._held = b""
        self.done = True
        return out

    @staticmethod
    def _undecided(held):
        """Bytes at the end of held that wait: from '<!DOCTYPE' on, or a
        start of it cut by the end of the piece."""
        at = held.find(_DOCTYPE)
        if at >= 0:
            return len(held) - at
        for n in range(min(len(_DOCTYPE) - 1, len(held)), 0, -1):
            if held.endswith(_DOCTYPE[:n]):
                return n
        return 0

    def _prepare(self, held, final):
        """The held bytes ready to go on, or None while undecided."""
        doctype = _DOCTYPE_HEAD.search(held)
        start = _START_TAG.search(held)
        if doctype is None or (start is not None and start.start() < doctype.start()):
            if start is not None or final or len(held) > _LIMIT:
                return held  # no document type declaration
            return None
        end = None
        if doctype.group(2) == b"[":
            end = _SUBSET_END.search(held, doctype.end())
            if end is None:
                return held if final or len(held) > _LIMIT else None
        elsewhere = declared_elsewhere(held)
        out = held
        if not self._entities or not elsewhere:
            return out
        if end is None:
            return self._insert(out, doctype.end() - 1, b" [" + _declarations(self._entities) + b"]")
        own = held[doctype.end():end.start()]
        missing = {name: value for name, value in self._entities.items()
                   if re.search(rb"<!ENTITY\s+" + re.escape(name.encode("utf-8")) + rb"\s", own) is None}
        return self._insert(out, end.start(), _declarations(missing))

    def _insert(self, held, at, added):
        line = held.count(b"\n", 0, at) + 1
        column = at - (held.rfind(b"\n", 0, at) + 1) + 1
        self.inserted = (line, column, len(added))
        return held[:at] + added + held[at:]

    def place(self, line, column):
        """A position the parser reported, as it lies in the input."""
        if self.inserted is not None and line == self.inserted[0] and column > self.inserted[1]:
            column = max(column - self.inserted[2], self.inserted[1])
        return line, column
