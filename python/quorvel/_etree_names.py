"""lxml's checked form of register_namespace: the prefix must be a name
without a colon, and neither 'xml' nor one of the made-up ns0, ns1, ..."""

from . import _etree_write
from ._etree_checks import check_prefix

__all__ = ["register_namespace"]


def register_namespace(prefix, uri):
    """Makes the serializer use prefix for uri."""
    if not prefix:
        raise ValueError(f"Invalid namespace prefix {prefix!r}")
    check_prefix(prefix)
    if prefix.lower() == "xml":
        raise ValueError("Prefix 'xml' is reserved")
    _etree_write.register_namespace(prefix, uri)
