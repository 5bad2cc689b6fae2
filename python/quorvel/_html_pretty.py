"""The line breaks lxml.html's tostring(pretty_print=True) puts into a
page: inside and after the HTML 4 elements that are not inline, where
the neighbouring node is no text (and not inside a p, pre or param,
whose names begin with 'p')."""

__all__ = ["add_line_breaks"]

# HTML 4's elements that are not inline; other names (inline ones, HTML5's
# new elements) get no breaks.
_BLOCKS = frozenset(
    "address applet area base blockquote body caption center col colgroup dd dir div dl dt fieldset form frame "
    "frameset h1 h2 h3 h4 h5 h6 head hr html isindex legend li link map menu meta noframes noscript ol optgroup "
    "option p param pre script style table tbody td tfoot th thead title tr ul".split())


def _breaks_around(element):
    tag = element.tag
    return isinstance(tag, str) and tag in _BLOCKS and not tag.startswith("p")


def add_line_breaks(root):
    """Adds the breaks to the subtree of root (a copy: it is changed)."""
    stack = [root]
    while stack:
        element = stack.pop()
        children = list(element)
        stack.extend(children)
        if not isinstance(element.tag, str) or element.tag not in _BLOCKS:
            continue
        several = len(children) + bool(element.text) + sum(bool(child.tail) for child in children) > 1
        if children and several and not element.tag.startswith("p"):
            if not element.text:
                element.text = "\n"
            if not children[-1].tail:
                children[-1].tail = "\n"
        parent = element.getparent()
        if parent is not None and not element.tail and element.getnext() is not None \
                and not parent.tag.startswith("p"):
            element.tail = "\n"
