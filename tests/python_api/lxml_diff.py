"""Runs one snippet of Python under lxml and under quorvel and compares the
answers: values, their types, and the exception classes raised.

A snippet is source text run with `etree`, `html` and `sax` bound to one
side's modules (and `io`); its answer is its last expression, or the variable
`result`. Answers are turned into plain data before comparing: elements
into (tag, text, tail, attributes, children), trees into their root,
strings of any str subclass into str, exceptions into the names of their
classes that lxml.etree or the builtins define (so the hierarchy counts,
as `except etree.LxmlError` sees it)."""

import ast
import builtins
import io
import os
import tempfile
import unittest

import support  # noqa: F401
from lxml import etree as lxml_etree
from lxml import html as lxml_html
from lxml import sax as lxml_sax
from quorvel import etree as quorvel_etree
from quorvel import html as quorvel_html
from quorvel import sax as quorvel_sax

SIDES = {"lxml": (lxml_etree, lxml_html, lxml_sax), "quorvel": (quorvel_etree, quorvel_html, quorvel_sax)}
_KNOWN_NAMES = {name for name in dir(lxml_etree) if not name.startswith("_")} | {
    name for name in dir(builtins) if isinstance(getattr(builtins, name), type)}


def _exception(error):
    names = [cls.__name__ for cls in type(error).__mro__
             if cls.__name__ in _KNOWN_NAMES and cls not in (object, BaseException)]
    return ("raises", tuple(dict.fromkeys(names)))


def plain(value, etree, depth=0):
    """Plain data for value, with etree the side's module."""
    if depth > 50:
        return "..."
    if etree.iselement(value):
        tag = value.tag if isinstance(value.tag, str) else getattr(value.tag, "__name__", repr(value.tag))
        return ("E", tag, value.text, value.tail, list(value.items()),
                [plain(child, etree, depth + 1) for child in value])
    if isinstance(value, etree._ElementTree):
        return ("T", plain(value.getroot(), etree, depth + 1))
    if isinstance(value, BaseException):
        return _exception(value)
    if value is None or isinstance(value, (bool, int, float)):
        return (type(value).__name__, value)
    if isinstance(value, str):
        return ("str", str(value))
    if isinstance(value, (bytes, bytearray)):
        return ("bytes", bytes(value))
    if isinstance(value, (list, tuple)):
        return (type(value).__name__, [plain(item, etree, depth + 1) for item in value])
    if isinstance(value, (set, frozenset)):
        return ("set", sorted(repr(plain(item, etree, depth + 1)) for item in value))
    if isinstance(value, dict):
        return ("dict", sorted((repr(plain(k, etree, depth + 1)), plain(v, etree, depth + 1))
                               for k, v in value.items()))
    if callable(value) and hasattr(value, "__name__"):
        return ("callable", value.__name__)  # Comment, PI as tags
    return ("obj", type(value).__name__)


def run(code, side, folder):
    """The plain answer of code run on side ('lxml' or 'quorvel')."""
    etree, html, sax = SIDES[side]
    os.makedirs(folder, exist_ok=True)
    names = {"etree": etree, "html": html, "sax": sax, "io": io, "BytesIO": io.BytesIO, "StringIO": io.StringIO,
             "folder": folder, "os": os}
    module = ast.parse(code)
    last = module.body.pop() if module.body and isinstance(module.body[-1], ast.Expr) else None
    try:
        exec(compile(module, "<snippet>", "exec"), names)
        value = eval(compile(ast.Expression(last.value), "<snippet>", "eval"), names) if last else names.get("result")
        return plain(value, etree)
    except Exception as error:  # the answer compared
        return _exception(error)


def differences(snippets, kept=()):
    """[(name, lxml answer, quorvel answer)] of the snippets whose answers
    differ, leaving out the kept ones."""
    found = []
    with tempfile.TemporaryDirectory() as folder:
        for name, code in snippets.items():
            if name in kept:
                continue
            lxml_answer, quorvel_answer = (run(code, side, os.path.join(folder, side)) for side in ("lxml", "quorvel"))
            if lxml_answer != quorvel_answer:
                found.append((name, lxml_answer, quorvel_answer))
    return found


def report(found):
    return "\n".join(f"{name}:\n  lxml:    {a!r}\n  quorvel: {b!r}" for name, a, b in found)


class Comparison(unittest.TestCase):
    """Test cases whose snippets must answer as lxml's do; KEPT names the
    snippets whose lxml answer is deliberately not copied, with the reason."""

    KEPT = {}

    def check(self, snippets):
        found = differences(snippets, self.KEPT)
        if found:
            self.fail("answers differ from lxml's:\n" + report(found))
