// Helpers shared by the XML Schema compiler: allocation that records
// exhausted memory in the handle, compile errors, name normalisation and
// locale-independent number reading.
#pragma once

#include <cstddef>
#include <cstdint>

#include "schema/xsd/model/model.h"

// Heap copy of `text` (NULL for NULL); a failed allocation marks the handle.
char *xsd_strdup(QuorvelXsd *xsd, const char *text);
// Zeroed heap block; a failed allocation marks the handle.
void *xsd_calloc(QuorvelXsd *xsd, size_t size);

template <typename T>
T *xsd_new(QuorvelXsd *xsd) {
  return static_cast<T *>(xsd_calloc(xsd, sizeof(T)));
}

// Formats the message into `capacity` bytes (longer ones are cut) and makes
// it the compile error, replacing an earlier one.
void xsd_set_error(QuorvelXsd *xsd, size_t capacity, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The same for a fault of the schema element `at` (NULL: none): its line
// and column are appended to the message.
void xsd_set_error_at(QuorvelXsd *xsd, QuorvelElement *at, size_t capacity, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// As xsd_set_error_at, with the position already read (line 0: none).
void xsd_set_error_pos(QuorvelXsd *xsd, uint32_t line, uint32_t column, size_t capacity, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
// Where the schema element stands in its document (0 and 0 when unknown).
void xsd_source_position(QuorvelElement *element, uint32_t *line, uint32_t *column);

inline constexpr size_t kXsdNameScratch = 512;

// Type-name normalisation: no ':' leaves the value; a prefix bound to the
// XML Schema namespace becomes "xs:", as do "xsd" and "xs" unless the
// document binds them to another namespace; any other prefix is dropped. The result is
// written into `scratch` (kXsdNameScratch bytes) and returned; NULL for NULL.
// While a schema whose target namespace is the XML Schema namespace is
// captured (the schema for schemas), "xs:" names its own components: the
// prefix is dropped unless the local part is a built-in datatype.
const char *xsd_normalize_name(const QuorvelXsd *xsd, const char *value, char *scratch);
// A normalised heap copy (NULL for NULL).
char *xsd_normalized_copy(QuorvelXsd *xsd, const char *value);
// The same for the ref of an element, attribute, group or attribute group:
// no built-in component has such a name, so in the schema for schemas an
// "xs:" reference always names one of its own components.
const char *xsd_normalize_ref(const QuorvelXsd *xsd, const char *value, char *scratch);
char *xsd_normalized_ref_copy(QuorvelXsd *xsd, const char *value);

// Forms that XSD 1.1 admits and XSD 1.0 does not (year zero, "+INF"): a
// schema is not refused over them; validation decides.
bool xsd_version_dependent_form(const char *value);

// Whether a normalised name (above) is of the XML Schema namespace: only
// a QName of that namespace keeps or takes the "xs:" prefix.
inline bool xsd_is_builtin_name(const char *name) {
  return name && name[0] == 'x' && name[1] == 's' && name[2] == ':';
}

// Reads a decimal integer as the C library's strtol does with base 10:
// leading white space, an optional sign, digits; saturates at the 64-bit
// range. Returns the number of bytes consumed (0 when no digit was read).
size_t xsd_read_long(const char *text, int64_t *value);
// atoi-like reading clamped to the 32-bit range (0 when nothing reads).
int32_t xsd_read_int32(const char *text);
// True when the whole text reads as one floating-point number in the way
// the C library's strtod reads it (leading white space, sign, decimal or
// hexadecimal forms, infinity and NaN), independent of the locale.
bool xsd_read_double(const char *text, double *value);
// Reads the longest leading number as strtod does and returns the byte
// after it (the text itself, with *value 0, when nothing reads).
const char *xsd_strtod(const char *text, double *value);

// C-locale white space: space and 0x09 to 0x0D.
inline bool xsd_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The line a schema element starts on, for messages.
inline unsigned xsd_element_line(QuorvelElement *e) {
  return static_cast<unsigned>(quorvel_node_line(quorvel_element_as_node(e)));
}
// Whether an xs:boolean text (white space collapsed) is true: "true" or "1".
bool xsd_boolean_true(const char *text);
