"""The calls XMLParser makes on its target, made from a tree the library
built: a parse into a target= object without a callback per parse event
through ctypes. Only for documents XMLParser would read into the same
events (_etree_parse.replay_whole decides)."""

from ._etree_element import Element, _Comment, _ProcessingInstruction

__all__ = ["replay"]


def replay(parser, root):
    """Hands parser's target the start, end, data, comment, pi, start_ns
    and end_ns calls for the tree under root, in document order, as the
    parser's callbacks make them (text joined between the calls that
    flush it, blank text dropped with remove_blank_text)."""
    start, end, data = parser._start, parser._end, parser._data
    comment, pi = parser._comment, parser._pi
    start_ns, end_ns = parser._start_ns, parser._end_ns
    blank = parser.remove_blank_text
    pending = []

    def flush():
        text = pending[0] if len(pending) == 1 else "".join(pending)
        pending.clear()
        if blank and not text.strip():
            return
        if data is not None:
            data(text)

    stack = [(root, False)]
    while stack:
        node, done = stack.pop()
        kind = type(node)
        if done:
            if pending:
                flush()
            if end is not None:
                end(node._tag)
            if end_ns is not None and node._nsmap:
                for prefix in reversed(list(node._nsmap)):
                    end_ns(prefix or "")
        elif kind is _Comment:
            if comment is not None:
                if pending:
                    flush()
                comment(node._text)
        elif kind is _ProcessingInstruction:
            if pi is not None:
                if pending:
                    flush()
                pi(node._target, node._text)
        else:
            if node._nsmap:
                for prefix, uri in node._nsmap.items():
                    if start_ns is not None:
                        if pending:
                            flush()
                        start_ns(prefix or "", uri)
            if pending:
                flush()
            if start is not None:
                made = start(node._tag, dict(node._attrib))
                if isinstance(made, Element):
                    made.sourceline = node.sourceline
            stack.append((node, True))
            if node._text:
                pending.append(node._text)
            stack.extend((child, False) for child in reversed(node._children))
            continue
        if node is not root and node._tail:
            pending.append(node._tail)
