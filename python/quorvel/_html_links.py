"""The links of an HTML page, as lxml.html finds and rewrites them:
iterlinks(), rewrite_links(), make_links_absolute(), resolve_base_href().

A link is a URL in a link attribute (href, src, action, ...), in an
<object>'s codebase/classid/data/archive (the last three against the
codebase), in a <meta http-equiv=refresh> content, in a <param
valuetype=ref> value, or in CSS: url(...) and @import "..." in a <style>
element's text and url(...) in a style attribute.
"""

import re
from urllib.parse import urljoin

__all__ = ["iterlinks", "rewrite_links", "make_links_absolute", "resolve_base_href"]

LINK_ATTRIBUTES = ("action", "archive", "background", "cite", "classid", "codebase", "data", "dynsrc",
                   "formaction", "href", "longdesc", "lowsrc", "profile", "src", "usemap")

_CSS_URLS = re.compile(r"""url\(("[^"]*"|'[^']*'|[^)]*)\)""", re.I)
_CSS_IMPORTS = re.compile(r'@import "(.*?)"')
_ARCHIVE_ITEMS = re.compile(r"[^ ]+")
_META_REFRESH = re.compile(r"[^;=]*;\s*(?:url\s*=\s*)?(?P<url>.*)$", re.I)


def _local(tag):
    return tag.rpartition("}")[2] if isinstance(tag, str) else tag


def _unquoted(text, position):
    """(text without its quotes, where it starts)."""
    if len(text) >= 2 and text[0] == text[-1] and text[0] in "\"'":
        return text[1:-1], position + 1
    return text, position


def iterlinks(root):
    """(element, attribute or None for an element's text, link, position
    in the value) for each link under root, root included."""
    for element in root.iter():
        if not isinstance(element.tag, str):
            continue
        tag = _local(element.tag)
        attributes = element.attrib
        if tag == "object":
            codebase = element.get("codebase")
            if codebase is not None:
                yield element, "codebase", codebase, 0
            for name in ("classid", "data"):
                value = element.get(name)
                if value is not None:
                    yield element, name, urljoin(codebase, value) if codebase is not None else value, 0
            archive = element.get("archive")
            if archive is not None:
                for match in _ARCHIVE_ITEMS.finditer(archive):
                    value = match.group(0)
                    yield element, "archive", urljoin(codebase, value) if codebase is not None else value, match.start()
        else:
            for name in LINK_ATTRIBUTES:
                if name in attributes:
                    yield element, name, attributes[name], 0
        if tag == "meta":
            if (element.get("http-equiv") or "").lower() == "refresh":
                content = element.get("content") or ""
                match = _META_REFRESH.search(content)
                url = (match.group("url") if match else content).strip()
                if url:
                    url, position = _unquoted(url, match.start("url") if match else content.find(url))
                    yield element, "content", url, position
        elif tag == "param":
            if (element.get("valuetype") or "").lower() == "ref":
                yield element, "value", element.get("value"), 0
        elif tag == "style" and element.text:
            text = element.text
            found = [_unquoted(match.group(1), match.start(1))[::-1] for match in _CSS_URLS.finditer(text)]
            found += [(match.start(1), match.group(1)) for match in _CSS_IMPORTS.finditer(text)]
            # Last first, so that positions stay right while links are rewritten.
            for position, url in sorted(found, reverse=True):
                yield element, None, url, position
        style = element.get("style")
        if style is not None:
            for match in reversed(list(_CSS_URLS.finditer(style))):
                url, position = _unquoted(match.group(1), match.start(1))
                yield element, "style", url, position


def rewrite_links(root, replace, resolve_base=True, base_href=None):
    """Replaces each link by replace(link) (None removes the attribute, or
    empties the element's text)."""
    if base_href is not None:
        make_links_absolute(root, base_href, resolve_base)
    elif resolve_base:
        resolve_base_href(root)
    for element, attribute, link, position in list(iterlinks(root)):
        new = replace(link.strip())
        if new == link:
            continue
        if new is None:
            if attribute is None:
                element.text = ""
            else:
                del element.attrib[attribute]
            continue
        if attribute is None:
            text = element.text
            element.text = text[:position] + new + text[position + len(link):]
        else:
            current = element.get(attribute)
            if not position and len(current) == len(link):
                element.set(attribute, new)
            else:
                element.set(attribute, current[:position] + new + current[position + len(link):])


def make_links_absolute(root, base_url, resolve_base=True):
    """Makes every link absolute against base_url (a <base href> first,
    when resolve_base)."""
    if resolve_base:
        resolve_base_href(root)
    # lxml's rewrite then takes a <base href> out in any case (a link
    # already absolute against it stays so).
    rewrite_links(root, lambda link: urljoin(base_url, link))


def resolve_base_href(root):
    """Takes out the <base href> elements and makes the links absolute
    against the last one's href."""
    import quorvel
    base = None
    for element in [e for e in root.iter() if _local(e.tag) == "base" and e.get("href") is not None]:
        base = element.get("href")
        if element.getparent() is not None:
            quorvel.remove(element)  # its tail stays, as lxml's drop_tree() leaves it
    if base:
        rewrite_links(root, lambda link: urljoin(base, link), resolve_base=False)
