"""lxml.html's entry points beside the string parsers: parse() of a file,
Element(), the parser classes, and the XHTML namespace conversions."""

from ._etree_tree import HTMLParser as _EtreeHTMLParser

__all__ = ["parse", "Element", "HTMLParser", "XHTMLParser", "html_parser", "xhtml_parser", "XHTML_NAMESPACE",
           "html_to_xhtml", "xhtml_to_html"]

XHTML_NAMESPACE = "http://www.w3.org/1999/xhtml"


class HTMLParser(_EtreeHTMLParser):
    """lxml.html's parser class; the pages are read by the HTML5 rules."""


class XHTMLParser(HTMLParser):
    pass


html_parser = HTMLParser()
xhtml_parser = XHTMLParser()


def parse(filename_or_url, parser=None, base_url=None, **kw):
    """The page read from a file name or file object: a tree whose getroot()
    is the html element."""
    from . import html
    if hasattr(filename_or_url, "read"):
        data = filename_or_url.read()
    else:
        with open(filename_or_url, "rb") as file:
            data = file.read()
    return html._parse(data, None, False)


def Element(*args, **kw):
    """A new element (lxml.html.Element('p', id='x'))."""
    from . import html
    tag, attrib = args[0], dict(args[1]) if len(args) > 1 and args[1] else {}
    attrib.update(kw)
    element = html.fragment_fromstring(f"<{tag}></{tag}>", context="div" if tag != "html" else None)
    for key, value in attrib.items():
        element.set(key, value)
    return element


def html_to_xhtml(html):
    """Puts the elements of the page in the XHTML namespace."""
    root = html.getroot() if hasattr(html, "getroot") else html
    for element in root.iter():
        if isinstance(element.tag, str) and element.tag[:1] != "{":
            element.tag = f"{{{XHTML_NAMESPACE}}}{element.tag}"


def xhtml_to_html(xhtml):
    """Takes the elements of the page out of the XHTML namespace."""
    root = xhtml.getroot() if hasattr(xhtml, "getroot") else xhtml
    prefix = f"{{{XHTML_NAMESPACE}}}"
    for element in root.iter():
        if isinstance(element.tag, str) and element.tag.startswith(prefix):
            element.tag = element.tag[len(prefix):]
