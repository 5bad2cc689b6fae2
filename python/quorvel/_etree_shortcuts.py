"""Small lxml entry points over the rest: tounicode, and the default
parser that parse() and fromstring() use when given none."""

import threading

from ._etree_parse import XMLParser
from ._etree_tree import tostring

__all__ = ["tounicode", "get_default_parser", "set_default_parser"]

# lxml keeps the default parser per thread.
_local = threading.local()


def tounicode(element_or_tree, *, method="xml", pretty_print=False, with_tail=True, doctype=None):
    """The serialization as a str (tostring(..., encoding='unicode'))."""
    return tostring(element_or_tree, encoding="unicode", method=method, pretty_print=pretty_print,
                    with_tail=with_tail, doctype=doctype)


def get_default_parser():
    parser = getattr(_local, "parser", None)
    if parser is None:
        parser = _local.parser = XMLParser()
    return parser


def current_default_parser():
    """The parser set_default_parser() gave this thread, or None."""
    return getattr(_local, "parser", None)


def set_default_parser(parser=None):
    """Sets the thread's default parser (None: a new plain XMLParser)."""
    _local.parser = parser
    if getattr(parser, "_class_lookup", None) is not None:
        from ._etree_classes import enable_hook
        enable_hook()
