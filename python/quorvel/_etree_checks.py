"""What quorvel.etree refuses to put into a tree, as lxml does: text that
XML cannot hold (NUL, most C0 control characters, U+FFFE and U+FFFF) and
element and attribute names that are not XML names without a colon. The
refusal is a ValueError at the moment the value is set, so that no tree
ever holds what its serialization could not carry. Tags that are not
strings (ElementTree's own convention for comments and processing
instructions, and the objects some programs use) are left alone.
"""

import re

__all__ = ["check_text", "check_tag", "check_attribute_name", "check_attributes", "check_instruction",
           "check_entity_name", "check_prefix"]

_NOT_XML_TEXT = re.compile("[\x00-\x08\x0b\x0c\x0e-\x1f\ufffe\uffff]")

_START = ("A-Z_a-z\u00c0-\u00d6\u00d8-\u00f6\u00f8-\u02ff\u0370-\u037d\u037f-\u1fff\u200c-\u200d"
          "\u2070-\u218f\u2c00-\u2fef\u3001-\ud7ff\uf900-\ufdcf\ufdf0-\ufffd\U00010000-\U000effff")
_MORE = _START + "\\-.0-9\u00b7\u0300-\u036f\u203f-\u2040"
_NCNAME = re.compile(f"[{_START}][{_MORE}]*\\Z")

_TEXT_MESSAGE = "All strings must be XML compatible: Unicode or ASCII, no NULL bytes or control characters"


def check_text(value):
    """Refuses a string that XML text cannot hold; other values pass."""
    if isinstance(value, str) and _NOT_XML_TEXT.search(value):
        raise ValueError(_TEXT_MESSAGE)
    return value


def _check_name(name, what):
    if not isinstance(name, str):
        return name
    check_text(name)
    local = name
    if name[:1] == "{":
        end = name.find("}")
        if end < 0:
            raise ValueError(f"Invalid {what} name")
        local = name[end + 1:]
    if not local:
        raise ValueError("Empty tag name")
    if not _NCNAME.match(local):
        raise ValueError(f"Invalid {what} name {local!r}")
    return name


def check_tag(tag):
    """Refuses a string tag that is no '{uri}local' or 'local' XML name."""
    return _check_name(tag, "tag")


def check_attribute_name(name):
    """Refuses a string attribute name that is no XML name without a colon."""
    return _check_name(name, "attribute")


def check_attributes(attributes):
    """Checks every name and value of a mapping of attributes."""
    for name, value in attributes.items():
        check_attribute_name(name)
        check_text(value)
    return attributes


_NAME = re.compile(f"[{_START}:][{_MORE}:]*\\Z")


def check_instruction(target, text):
    """Refuses a processing instruction that could not be written back:
    a target that is no name or is 'xml' in any case, data holding '?>'."""
    if not isinstance(target, str) or not _NAME.match(target) or target.lower() == "xml":
        raise ValueError(f"Invalid PI name {target!r}")
    if isinstance(text, str) and "?>" in text:
        raise ValueError("PI text must not contain '?>'")


def check_entity_name(name):
    """Refuses an entity name that is no name or character reference."""
    if not isinstance(name, str) or not (_NAME.match(name) or re.fullmatch("#(x[0-9a-fA-F]+|[0-9]+)", name)):
        raise ValueError(f"Invalid entity name {name!r}")


def check_prefix(prefix):
    """Refuses a namespace prefix that is no name without a colon (None
    and "", the default namespace, pass)."""
    if prefix and (not isinstance(prefix, str) or not _NCNAME.match(prefix)):
        raise ValueError(f"Invalid namespace prefix {prefix!r}")
