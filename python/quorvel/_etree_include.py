"""XInclude for quorvel.etree trees: ElementTree.xinclude().

The tree is written out, the library's XInclude processor replaces its
include elements (relative hrefs resolve against the tree's file), and the
root element takes the processed content in place, so references to the
root stay valid, as in lxml."""

__all__ = ["XIncludeError", "include_tree"]


from ._etree_exceptions import XIncludeError


def include_tree(tree):
    import os
    import quorvel
    from . import _native
    from ._etree_tree import fromstring, tostring

    root = tree.getroot()
    if root is None:
        return
    document = quorvel.fromstring(tostring(root, encoding="utf-8"))
    url = getattr(tree, "_url", None)
    base = os.path.abspath(url).encode("utf-8") if isinstance(url, str) and url else None
    try:
        with document._lock:
            document._check_open()
            status = _native.lib.quorvel_xinclude_process(document.address, base)
        if status != 0:
            message, line, _ = _native.last_error()
            raise XIncludeError(f"{message or 'XInclude processing failed'} (line {line})" if line
                                else message or "XInclude processing failed")
        processed = fromstring(quorvel.tostring(document))
    finally:
        document.close()
    root.clear()
    root.tag = processed.tag
    for name, value in processed.attrib.items():
        root.set(name, value)
    root.text = processed.text
    root.extend(list(processed))
