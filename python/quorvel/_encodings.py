"""Text in encodings the library does not read itself.

A str handed to the parser is already characters: whatever encoding its
declaration names, it is parsed from its UTF-8 form, the declaration
saying so. Bytes in an encoding the library refuses (ISO-8859-15, CP437,
Mac Roman and the others Python's codecs know) are decoded here and parsed
the same way; an encoding no codec knows keeps the library's error.
"""

import codecs
import re

# The encoding pseudo-attribute of a leading XML declaration.
_DECLARED = re.compile(r"^(\ufeff?<\?xml\s[^>]*?\bencoding\s*=\s*)([\"'])([^\"']*)\2")
_DECLARED_BYTES = re.compile(rb"^<\?xml\s[^>]*?\bencoding\s*=\s*([\"'])([A-Za-z0-9._:-]*)\1")
_UNSUPPORTED = re.compile(r"unsupported encoding '([^']*)'")


def declared_utf8(text):
    """The UTF-8 bytes of a str, its declaration (if it names an encoding)
    naming UTF-8, padded with blanks so that columns stay where they were."""
    found = _DECLARED.match(text)
    if found is not None and found.group(3).lower() not in ("utf-8", "utf8"):
        written = len(found.group(3))
        name = "UTF-8" + " " * max(written - 5, 0)
        quote = found.group(2)
        # The padding goes after the closing quote, where blanks are allowed.
        text = f"{found.group(1)}{quote}UTF-8{quote}{name[5:]}{text[found.end():]}"
    return text.encode("utf-8")


def is_unsupported(message):
    """Whether a parse error is the library's refusal of an encoding."""
    return bool(message) and _UNSUPPORTED.search(message) is not None


def decode_unsupported(data, message):
    """The str of bytes the library refused for their encoding, decoded by
    the codec of the name their declaration gives; None when the error was
    another, no codec knows the name, or the bytes are not in it."""
    if not is_unsupported(message):
        return None
    found = _DECLARED_BYTES.match(data)
    if found is None:
        return None
    name = found.group(2).decode("ascii")
    try:
        codecs.lookup(name)
        return data.decode(name)
    except (LookupError, UnicodeDecodeError):
        return None
