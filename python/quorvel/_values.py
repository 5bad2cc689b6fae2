"""XPath and XQuery results as Python values, and Python values as
variables.

An item keeps its type: xs:integer gives int, xs:decimal decimal.Decimal,
xs:double and xs:float float, xs:boolean bool, strings str, xs:date,
xs:dateTime, xs:time and day-time durations datetime.date, datetime.datetime,
datetime.time and datetime.timedelta where the value fits them (else the
cast text, as for every other atomic type), maps dict, arrays list, function
items FunctionItem; elements are Element, other nodes their string value.
"""

import ctypes
import datetime
import decimal
import re

from ._native import accel, lib

__all__ = ["FunctionItem", "compile_xpath", "convert", "xpath_eval", "xquery_literal"]

# QUORVEL_ITEM_NODE ... QUORVEL_ITEM_FUNCTION and QUORVEL_XPATH_NODESET of
# quorvel.h.
ITEM_NODE, ITEM_ATOMIC, ITEM_MAP, ITEM_ARRAY, ITEM_FUNCTION = 1, 2, 3, 4, 5
_NODESET = 0

_p = ctypes.c_void_p
_s = ctypes.c_char_p
_size = ctypes.c_size_t
_int = ctypes.c_int

for _name, (_restype, _argtypes) in {
    "quorvel_xpath_result_item_count": (_size, [_p]),
    "quorvel_xpath_result_item_class": (_int, [_p, _size]),
    "quorvel_xpath_result_item_type": (_s, [_p, _size]),
    "quorvel_xpath_result_item_node": (_p, [_p, _size]),
    "quorvel_xpath_result_item_int64": (_int, [_p, _size, ctypes.POINTER(ctypes.c_int64)]),
    "quorvel_xpath_result_item_double": (_int, [_p, _size, ctypes.POINTER(ctypes.c_double)]),
    "quorvel_xpath_result_item_boolean": (_int, [_p, _size, ctypes.POINTER(ctypes.c_int)]),
    "quorvel_xpath_result_item_text": (_p, [_p, _p, _size]),
    "quorvel_xpath_result_item_size": (_size, [_p, _size]),
    "quorvel_xpath_result_item_key": (_p, [_p, _size, _size]),
    "quorvel_xpath_result_item_member": (_p, [_p, _p, _size, _size]),
    "quorvel_xpath_result_free": (None, [_p]),
    "quorvel_xpath_result_type": (_int, [_p]),
    "quorvel_free_string": (None, [_p]),
    "quorvel_node_as_element": (_p, [_p]),
    "quorvel_node_get_type": (_int, [_p]),
    "quorvel_xpath_compile": (_p, [_s]),
    "quorvel_xpath_compile_versioned": (_p, [_s, _int, ctypes.POINTER(_int)]),
    "quorvel_xpath_compiled_free": (None, [_p]),
    "quorvel_xpath_compiled_eval_ns_vars": (_p, [_p, _p, _p, _p, _p]),
    "quorvel_xpath_ns_set_new": (_p, []),
    "quorvel_xpath_ns_set_free": (None, [_p]),
    "quorvel_xpath_ns_set_add": (_int, [_p, _s, _s]),
    "quorvel_xpath_variable_set_new": (_p, []),
    "quorvel_xpath_variable_set_free": (None, [_p]),
    "quorvel_xpath_variable_set_boolean": (_int, [_p, _s, _int]),
    "quorvel_xpath_variable_set_number": (_int, [_p, _s, ctypes.c_double]),
    "quorvel_xpath_variable_set_integer": (_int, [_p, _s, ctypes.c_int64]),
    "quorvel_xpath_variable_set_string": (_int, [_p, _s, _s]),
}.items():
    _function = getattr(lib, _name)
    _function.restype = _restype
    _function.argtypes = _argtypes


class FunctionItem:
    """A function item of a result, shown as the adaptive output method
    writes it (`fn:true#0`, `(anonymous-function)`)."""

    __slots__ = ("text",)

    def __init__(self, text):
        self.text = text

    def __repr__(self):
        return f"<FunctionItem {self.text}>"

    def __eq__(self, other):
        return isinstance(other, FunctionItem) and other.text == self.text

    def __hash__(self):
        return hash(self.text)


def _take_text(document_address, result, index):
    raw = lib.quorvel_xpath_result_item_text(document_address, result, index)
    if not raw:
        return ""
    try:
        return ctypes.string_at(raw).decode("utf-8", "replace")
    finally:
        lib.quorvel_free_string(raw)


_ZONE = r"(Z|[+-]\d\d:\d\d)?"
_DATE = re.compile(r"(\d{4})-(\d\d)-(\d\d)$")
_TIME = re.compile(r"(\d\d):(\d\d):(\d\d)(?:\.(\d+))?" + _ZONE + "$")
_DATE_TIME = re.compile(r"(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d+))?" + _ZONE + "$")
_DAY_TIME = re.compile(r"(-)?P(?:(\d+)D)?(?:T(?:(\d+)H)?(?:(\d+)M)?(?:(\d+)(?:\.(\d+))?S)?)?$")


def _zone(text):
    if not text:
        return None
    if text == "Z":
        return datetime.timezone.utc
    sign = -1 if text[0] == "-" else 1
    return datetime.timezone(sign * datetime.timedelta(hours=int(text[1:3]), minutes=int(text[4:6])))


def _microseconds(fraction):
    """The fraction's microseconds, or None when it holds more precision."""
    fraction = (fraction or "").rstrip("0")
    if len(fraction) > 6:
        return None
    return int(fraction.ljust(6, "0")) if fraction else 0


def _temporal(type_name, text):
    """A datetime value for the cast text when it fits one exactly, else None."""
    try:
        if type_name == "xs:date":
            match = _DATE.match(text)
            return datetime.date(*map(int, match.groups())) if match else None
        if type_name == "xs:dateTime":
            match = _DATE_TIME.match(text)
            if not match:
                return None
            micro = _microseconds(match.group(7))
            if micro is None:
                return None
            parts = [int(part) for part in match.groups()[:6]]
            return datetime.datetime(*parts, micro, tzinfo=_zone(match.group(8)))
        if type_name == "xs:time":
            match = _TIME.match(text)
            micro = _microseconds(match.group(4)) if match else None
            if micro is None:
                return None
            return datetime.time(int(match.group(1)), int(match.group(2)), int(match.group(3)), micro,
                                 tzinfo=_zone(match.group(5)))
        if type_name in ("xs:dayTimeDuration", "xs:duration"):
            match = _DAY_TIME.match(text)
            micro = _microseconds(match.group(6)) if match else None
            if micro is None:
                return None
            days, hours, minutes, seconds = (int(part or 0) for part in match.groups()[1:5])
            delta = datetime.timedelta(days=days, hours=hours, minutes=minutes, seconds=seconds,
                                       microseconds=micro)
            return -delta if match.group(1) else delta
    except (ValueError, OverflowError):
        return None
    return None


_INTEGER_TYPES = {
    "xs:integer", "xs:long", "xs:int", "xs:short", "xs:byte", "xs:nonNegativeInteger", "xs:positiveInteger",
    "xs:nonPositiveInteger", "xs:negativeInteger", "xs:unsignedLong", "xs:unsignedInt", "xs:unsignedShort",
    "xs:unsignedByte",
}


def _atomic(document_address, result, index):
    type_name = (lib.quorvel_xpath_result_item_type(result, index) or b"").decode()
    if type_name == "xs:boolean":
        flag = ctypes.c_int()
        lib.quorvel_xpath_result_item_boolean(result, index, ctypes.byref(flag))
        return bool(flag.value)
    if type_name in ("xs:double", "xs:float"):
        number = ctypes.c_double()
        lib.quorvel_xpath_result_item_double(result, index, ctypes.byref(number))
        return number.value
    if type_name in _INTEGER_TYPES:
        whole = ctypes.c_int64()
        if lib.quorvel_xpath_result_item_int64(result, index, ctypes.byref(whole)) == 0:
            return whole.value
        return int(_take_text(document_address, result, index))
    text = _take_text(document_address, result, index)
    if type_name == "xs:decimal":
        return decimal.Decimal(text)
    value = _temporal(type_name, text)
    return text if value is None else value


def _node(document, result, index):
    node = lib.quorvel_xpath_result_item_node(result, index)
    if node and lib.quorvel_node_get_type(node) == 0:
        return accel.create(lib.quorvel_node_as_element(node), None, document)
    return _take_text(document.address, result, index)


def _members(document, result, index, keyed):
    """The members of an array (a list) or the entries of a map (a dict);
    a member or value of several items becomes a list, of one item the item."""
    values = []
    keys = []
    for entry in range(lib.quorvel_xpath_result_item_size(result, index)):
        if keyed:
            key_result = lib.quorvel_xpath_result_item_key(result, index, entry)
            if not key_result:
                raise MemoryError("map key")
            try:
                keys.append(_item(document, key_result, 0))
            finally:
                lib.quorvel_xpath_result_free(key_result)
        member = lib.quorvel_xpath_result_item_member(document.address, result, index, entry)
        if not member:
            raise MemoryError("map or array member")
        try:
            values.append(_sequence(document, member))
        finally:
            lib.quorvel_xpath_result_free(member)
    if not keyed:
        return values
    entries = dict(zip(keys, values))
    if len(entries) != len(keys):
        # XPath keeps 1 and true() apart; a dict cannot.
        raise ValueError("the map has keys that Python takes as one key (such as 1 and true()); "
                         "ask for map:keys() or serialize the map instead")
    return entries


def _item(document, result, index):
    item_class = lib.quorvel_xpath_result_item_class(result, index)
    if item_class == ITEM_NODE:
        return _node(document, result, index)
    if item_class == ITEM_MAP:
        return _members(document, result, index, True)
    if item_class == ITEM_ARRAY:
        return _members(document, result, index, False)
    if item_class == ITEM_FUNCTION:
        return FunctionItem(_take_text(document.address, result, index))
    return _atomic(document.address, result, index)


def _sequence(document, result):
    """A sequence of one item that is not a node gives the item, any other
    sequence a list (nodes always come as a list, as lxml gives them)."""
    count = lib.quorvel_xpath_result_item_count(result)
    if count == 1 and lib.quorvel_xpath_result_item_class(result, 0) != ITEM_NODE:
        return _item(document, result, 0)
    return [_item(document, result, index) for index in range(count)]


def convert(document, result):
    """The Python value of a result (which stays the caller's to free)."""
    return _sequence(document, result)


def _bind_variable(variables, name, value):
    key = name.encode("utf-8")
    if isinstance(value, bool):
        return lib.quorvel_xpath_variable_set_boolean(variables, key, 1 if value else 0)
    if isinstance(value, int) and -2**63 <= value < 2**63:
        return lib.quorvel_xpath_variable_set_integer(variables, key, value)
    if isinstance(value, (int, float, decimal.Decimal)):
        return lib.quorvel_xpath_variable_set_number(variables, key, float(value))
    if isinstance(value, str):
        return lib.quorvel_xpath_variable_set_string(variables, key, value.encode("utf-8"))
    raise TypeError(f"XPath variable ${name}: pass a bool, int, float, Decimal or str, not {type(value).__name__}")


# The language versions a caller may name, as the library numbers them: 1
# XPath 1.0, 3 the default rules, 31 strict XPath 3.1.
_VERSIONS = {None: 3, "1.0": 1, "1": 1, "3.1": 31, "31": 31}


def compile_xpath(expression, version, error_type):
    """A compiled handle (release with quorvel_xpath_compiled_free) for the
    rules of `version`: None for the default ones (XPath 1.0 for an XPath
    1.0 expression, XPath 3.1 in XPath 1.0 compatibility mode for a later
    one), "1.0" or "3.1" (strict)."""
    number = _VERSIONS.get(version if version is None or isinstance(version, str) else str(version))
    if number is None:
        raise ValueError(f"XPath version {version!r}: pass None, '1.0' or '3.1'")
    text = expression.encode("utf-8") if isinstance(expression, str) else expression
    status = _int(0)
    compiled = lib.quorvel_xpath_compile_versioned(text, number, ctypes.byref(status))
    if not compiled:
        message = lib.quorvel_last_error()
        raise error_type(message.decode("utf-8", "replace") if message else "XPath syntax error", status=-5)
    return compiled


def xpath_eval(document, context_address, expression, namespaces, variables, error_type, version=None):
    """Evaluates with prefixes from a {prefix: URI} mapping and variables
    from a {name: value} mapping, by the rules of `version` (see
    compile_xpath); returns the Python value."""
    compiled = compile_xpath(expression, version, error_type)
    ns_set = lib.quorvel_xpath_ns_set_new() if namespaces else None
    var_set = lib.quorvel_xpath_variable_set_new() if variables else None
    try:
        for prefix, uri in (namespaces or {}).items():
            if lib.quorvel_xpath_ns_set_add(ns_set, (prefix or "").encode("utf-8"), uri.encode("utf-8")) != 0:
                raise error_type(f"invalid namespace binding {prefix!r}: {uri!r}")
        for name, value in (variables or {}).items():
            if _bind_variable(var_set, name, value) != 0:
                raise error_type(f"could not bind variable ${name}")
        result = lib.quorvel_xpath_compiled_eval_ns_vars(compiled, document.address, context_address, ns_set,
                                                         var_set)
        if not result:
            message = lib.quorvel_document_last_error(document.address)
            raise error_type(message.decode("utf-8", "replace") if message else "XPath evaluation failed",
                             status=-3)
        try:
            return convert(document, result)
        finally:
            lib.quorvel_xpath_result_free(result)
    finally:
        if var_set:
            lib.quorvel_xpath_variable_set_free(var_set)
        if ns_set:
            lib.quorvel_xpath_ns_set_free(ns_set)
        lib.quorvel_xpath_compiled_free(compiled)


def _string_literal(text):
    return '"' + text.replace("&", "&amp;").replace('"', '""') + '"'


def xquery_literal(value):
    """XQuery expression text for a Python value, for external variables."""
    if isinstance(value, bool):
        return "true()" if value else "false()"
    if isinstance(value, int):
        return str(value) if value >= 0 else f"({value})"
    if isinstance(value, float):
        text = "INF" if value == float("inf") else "-INF" if value == float("-inf") else \
            "NaN" if value != value else repr(value)
        return f'xs:double("{text}")'
    if isinstance(value, decimal.Decimal):
        return f'xs:decimal("{value}")'
    if isinstance(value, str):
        return _string_literal(value)
    if isinstance(value, datetime.datetime):
        return f'xs:dateTime("{value.isoformat()}")'
    if isinstance(value, datetime.date):
        return f'xs:date("{value.isoformat()}")'
    if isinstance(value, datetime.timedelta):
        sign = "-" if value < datetime.timedelta(0) else ""
        value = abs(value)
        seconds = value.seconds + value.microseconds / 1e6
        return f'xs:dayTimeDuration("{sign}P{value.days}DT{seconds:.6f}S")'
    if isinstance(value, dict):
        return "map{" + ", ".join(f"{xquery_literal(k)}: {xquery_literal(v)}" for k, v in value.items()) + "}"
    if isinstance(value, (list, tuple)):
        return "(" + ", ".join(xquery_literal(v) for v in value) + ")"
    raise TypeError(f"XQuery variable: pass a bool, int, float, Decimal, str, date, datetime, timedelta, "
                    f"dict, list or tuple, not {type(value).__name__}")
