"""ElementPath, the path language of find()/findall(), translated into the
XPath expression that selects the same elements and evaluated by the
library at the element.

    tag  {uri}tag  {*}tag  {}tag  prefix:tag  *  .  ..  //  and the
    predicates [@name] [@name='v'] [@name!='v'] [tag] [tag='text']
    [.='text'] [n] [last()] [last()-n]

are all ElementPath says; their XPath spelling is the same once the
{uri} names are given prefixes.
"""

import functools
import re

from ._native import accel

# A {uri} or {*} name, a prefixed or plain name, or anything else.
_TOKEN = re.compile(r"\{([^}]*)\}(\*|[^\s/\[\]=!'\"()@]+)|('[^']*'|\"[^\"]*\")|([^{'\"]+)")

errors = {"SyntaxError": SyntaxError}


@functools.lru_cache(maxsize=256)
def translate(path, namespace_items):
    """(XPath text, flat [prefix, uri, ...] bindings) for an ElementPath."""
    namespaces = dict(namespace_items)
    if path.startswith("/"):
        raise SyntaxError("cannot use absolute path on element")
    if path.endswith("/"):
        raise SyntaxError(f"path ends with a slash: {path!r}")
    bindings = []
    prefixes = {}

    def prefix_for(uri):
        if uri not in prefixes:
            prefixes[uri] = "qvp%d" % len(prefixes)
            bindings.extend((prefixes[uri], uri))
        return prefixes[uri]

    pieces = []
    for match in _TOKEN.finditer(path):
        uri, local, literal, rest = match.groups()
        if literal is not None:
            pieces.append(literal)
        elif local is not None:
            if uri == "*":
                pieces.append("*" if local == "*" else f"*[local-name()='{local}']")
            elif uri == "":
                pieces.append(local)
            else:
                pieces.append(f"{prefix_for(uri)}:{local}")
        else:
            pieces.append(_plain(rest, namespaces, prefix_for))
    for prefix, uri in namespaces.items():
        if prefix:
            bindings.extend((prefix, uri))
    return "".join(pieces), bindings


_NAME = re.compile(r"(?<![@\w.:-])([A-Za-z_][\w.-]*)(?![\w.:(-])")


# An attribute step or a node test that is not a name: the result may hold
# nodes other than elements.
_MAY_SELECT_OTHER_NODES = re.compile(r"@|::|text\(|node\(|comment\(|processing-instruction\(|document-node\(")

_PARENT = re.compile(r"(?<!\.)\.\.(?!\.)")


def _plain(text, namespaces, prefix_for):
    """Text outside {uri} names and literals: ".." is the parent element;
    with a default namespace (the "" key) the unprefixed element names are
    put into it."""
    text = _PARENT.sub("parent::*", text)
    default = namespaces.get("") or namespaces.get(None)
    if not default:
        return text
    prefix = prefix_for(default)
    return _NAME.sub(lambda found: found.group(1) if found.group(1) in ("and", "or", "div", "mod") else
                     f"{prefix}:{found.group(1)}", text)


def select(element, path, namespaces):
    """The elements the path selects from the element, in document order."""
    from ._element import document_address, element_address, lock_of
    if not isinstance(path, str):
        raise TypeError(f"an ElementPath must be a str, not {type(path).__name__}")
    items = tuple(sorted((namespaces or {}).items(), key=lambda item: (item[0] or "")))
    expression, bindings = translate(path, items)
    with lock_of(element):
        raw = element_address(element)
        document = document_address(element)
        if bindings:
            found = accel.nodeset_ns(document, raw, expression, element._document, bindings)
        else:
            found = accel.nodeset(document, raw, expression, element._document)
    if found is None:
        raise errors["SyntaxError"](f"invalid path {path!r}")
    if not isinstance(found, list):
        return []
    if not _MAY_SELECT_OTHER_NODES.search(expression):
        return found  # a path of element steps selects elements only
    return [item for item in found if isinstance(item, accel.Element)]
