"""lxml.html's element methods on the elements quorvel.html gives: links
(iterlinks, rewrite_links, make_links_absolute, resolve_base_href),
find_class, get_element_by_id, drop_tree, drop_tag, classes, body, head,
forms. install() adds them to the element type."""

import collections.abc

from . import _html_links
from ._native import accel

__all__ = ["install", "find_class", "Classes"]


def _top(element):
    parent = element.getparent()
    while parent is not None:
        element, parent = parent, parent.getparent()
    return element


def find_class(element, class_name):
    """The elements below and at element whose class attribute holds class_name as a word."""
    return [e for e in element.iter() if isinstance(e.tag, str) and class_name in (e.get("class") or "").split()]


def get_element_by_id(element, id, *default):
    """The first element of the page with this id; KeyError (or default) when there is none."""
    for candidate in _top(element).iter():
        if isinstance(candidate.tag, str) and candidate.get("id") == id:
            return candidate
    if default:
        return default[0]
    raise KeyError(id)


def _join_tail(element, text):
    """Adds text where element's tail would go once element is gone."""
    if not text:
        return
    previous = element.getprevious()
    if previous is not None:
        previous.tail = (previous.tail or "") + text
    else:
        parent = element.getparent()
        parent.text = (parent.text or "") + text


def drop_tree(element):
    """Removes the element and its content; its tail stays in place."""
    parent = element.getparent()
    if parent is None:
        return
    _join_tail(element, element.tail)
    parent.remove(element)


def drop_tag(element):
    """Removes the tag: the text, children and tail take its place."""
    parent = element.getparent()
    if parent is None:
        return
    children = list(element)
    text, tail = element.text, element.tail
    index = parent.index(element)
    _join_tail(element, text)
    if children:
        last = children[-1]
        last.tail = (last.tail or "") + (tail or "") or None
        for offset, child in enumerate(children):
            parent.insert(index + 1 + offset, child)
    else:
        _join_tail(element, tail)
    element.tail = None
    parent.remove(element)


class Classes(collections.abc.MutableSet):
    """The words of an element's class attribute as a set; changes write
    the attribute back."""

    def __init__(self, element):
        self._element = element

    def _words(self):
        return (self._element.get("class") or "").split()

    def _write(self, words):
        if words:
            self._element.set("class", " ".join(words))
        elif self._element.get("class") is not None:
            del self._element.attrib["class"]

    def add(self, value):
        if not value or any(c.isspace() for c in value):
            raise ValueError(f"Invalid class name: {value!r}")
        words = self._words()
        if value not in words:
            self._write(words + [value])

    def discard(self, value):
        self._write([word for word in self._words() if word != value])

    def remove(self, value):
        if value not in self:
            raise KeyError(value)
        self.discard(value)

    def update(self, values):
        for value in values:
            self.add(value)

    def toggle(self, value):
        """Adds value when it is missing, else removes it; True when added."""
        if value in self:
            self.discard(value)
            return False
        self.add(value)
        return True

    def __contains__(self, value):
        return value in self._words()

    def __iter__(self):
        return iter(dict.fromkeys(self._words()))

    def __len__(self):
        return len(dict.fromkeys(self._words()))


def _set_classes(element, values):
    Classes(element)._write(list(dict.fromkeys(values)))


def _child_of_page(name):
    def find(element):
        top = _top(element)
        found = top if top.tag == name else top.find(name)
        if found is None:
            found = next((e for e in top.iter() if e.tag == name), None)
        return found
    return find


def _rewrite_links(self, link_repl_func, resolve_base_href=True, base_href=None):
    _html_links.rewrite_links(self, link_repl_func, resolve_base_href, base_href)


def _make_links_absolute(self, base_url=None, resolve_base_href=True, handle_failures=None):
    if base_url is None:
        raise TypeError("No base_url given, and the document has no base_url")
    _html_links.make_links_absolute(self, base_url, resolve_base_href)


def install():
    """Adds the methods to the element type of quorvel.html's elements."""
    methods = {
        "find_class": find_class, "get_element_by_id": get_element_by_id, "drop_tree": drop_tree,
        "drop_tag": drop_tag, "iterlinks": _html_links.iterlinks, "rewrite_links": _rewrite_links,
        "make_links_absolute": _make_links_absolute,
        "resolve_base_href": lambda self, handle_failures=None: _html_links.resolve_base_href(self),
        "classes": property(Classes, _set_classes, doc="The words of the class attribute as a set."),
        "body": property(_child_of_page("body"), doc="The page's body element."),
        "head": property(_child_of_page("head"), doc="The page's head element."),
        "forms": property(lambda self: [e for e in self.iter() if e.tag == "form"], doc="The form elements."),
    }
    for name, method in methods.items():
        if not hasattr(accel.Element, name):
            setattr(accel.Element, name, method)
