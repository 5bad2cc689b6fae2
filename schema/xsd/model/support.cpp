// Allocation, errors, names and numbers for the XML Schema compiler.
#include "schema/xsd/model/support.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/memory/alloc.h"
#include "schema/xsd/model/simple_types.h"

// Gives the schema compiler allocation that flags failure in the handle, one replaceable compile
// error, canonical type names and strict text-to-number reading. The error entry points differ
// only in where the position comes from and meet in set_error. Names go through normalize_prefix,
// after which two public variants decide whether "xs:" stays; their copying forms move the result
// to the heap because it may lie in a stack buffer.
char *xsd_strdup(QuorvelXsd *xsd, const char *text) {
  if (!text) return nullptr;
  char *copy = qv::rt_strdup(text);
  if (!copy && xsd) xsd->alloc_failed = true;
  return copy;
}

void *xsd_calloc(QuorvelXsd *xsd, size_t size) {
  void *block = qv::rt_calloc(1, size);
  if (!block && xsd) xsd->alloc_failed = true;
  return block;
}

namespace {

void set_error(QuorvelXsd *xsd, QuorvelSourcePosition position, size_t capacity, const char *format, va_list args) {
  char buffer[640];
  // The cap leaves at least 128 of the 640 bytes for the position, so a cut message still ends
  // with its line and column.
  if (capacity > 512) capacity = 512;
  std::vsnprintf(buffer, capacity, format, args);
  if (position.line) {
    size_t used = std::strlen(buffer);
    std::snprintf(buffer + used, sizeof buffer - used, " (line %u, column %u)", position.line, position.column);
  }
  // The old message is freed only after formatting, so the arguments may point into it. If the
  // copy fails, the error becomes null and the handle is marked.
  qv::rt_free(xsd->compile_error);
  xsd->compile_error = xsd_strdup(xsd, buffer);
  xsd->compile_error_line = position.line;
  xsd->compile_error_column = position.column;
}

}  // namespace

void xsd_set_error(QuorvelXsd *xsd, size_t capacity, const char *format, ...) {
  va_list args;
  va_start(args, format);
  set_error(xsd, QuorvelSourcePosition{}, capacity, format, args);
  va_end(args);
}

void xsd_set_error_at(QuorvelXsd *xsd, QuorvelElement *at, size_t capacity, const char *format, ...) {
  va_list args;
  va_start(args, format);
  QuorvelSourcePosition position{};
  if (at) quorvel_node_source_position(quorvel_element_as_node(at), &position);
  set_error(xsd, position, capacity, format, args);
  va_end(args);
}

void xsd_set_error_pos(QuorvelXsd *xsd, uint32_t line, uint32_t column, size_t capacity, const char *format, ...) {
  va_list args;
  va_start(args, format);
  QuorvelSourcePosition position{};
  position.line = line;
  position.column = column;
  set_error(xsd, position, capacity, format, args);
  va_end(args);
}

void xsd_source_position(QuorvelElement *element, uint32_t *line, uint32_t *column) {
  QuorvelSourcePosition position{};
  if (element) quorvel_node_source_position(quorvel_element_as_node(element), &position);
  *line = position.line;
  *column = position.column;
}

namespace {

// Built-in type names outside the lookup table of lexical rules.
constexpr const char *kOtherBuiltins[] = {"anyType", "anySimpleType", "anyAtomicType", "NMTOKENS", "IDREFS",
                                          "ENTITIES"};

// Tells whether an unprefixed name is a built-in type. The table is searched by prefixed name, so
// scratch receives "xs:" and the local part, but a match in kOtherBuiltins returns before scratch
// is written.
bool builtin_local(const char *local, char *scratch) {
  size_t n = std::strlen(local);
  // "xs:" takes three bytes and the NUL one, so a local part of up to 508 bytes fits.
  if (n + 4 > kXsdNameScratch) return false;
  for (const char *other : kOtherBuiltins)
    if (std::strcmp(other, local) == 0) return true;
  std::memcpy(scratch, "xs:", 3);
  std::memcpy(scratch + 3, local, n + 1);
  return xsd_builtin_row(scratch) >= 0;
}

// Whether the prefix (empty: the default namespace) is bound to the XML
// Schema namespace where the schema document declares its names.
bool names_xsd(const QuorvelXsd *xsd, const char *value, size_t prefix) {
  // Without a name scope, or with a prefix too long for the 64-byte buffer, the name counts as not
  // bound to XML Schema.
  if (!xsd || !xsd->name_scope || prefix >= 64) return false;
  char text[64];
  std::memcpy(text, value, prefix);
  text[prefix] = '\0';
  const char *ns = quorvel_element_namespace_for_prefix(xsd->name_scope, prefix ? text : nullptr);
  return ns && std::strcmp(ns, kXsdNamespace) == 0;
}

// Whether the prefix is bound, where the schema document declares its
// names, to another namespace than XML Schema's: then "xs" or "xsd" names
// no built-in type.
bool names_other(const QuorvelXsd *xsd, const char *value, size_t prefix) {
  if (!xsd || !xsd->name_scope || prefix >= 64) return false;
  char text[64];
  std::memcpy(text, value, prefix);
  text[prefix] = '\0';
  const char *ns = quorvel_element_namespace_for_prefix(xsd->name_scope, text);
  // A prefix with no binding gives false, so "xs:" and "xsd:" names are still taken as built-in
  // when the document does not declare them.
  return ns && std::strcmp(ns, kXsdNamespace) != 0;
}

// Returns either value itself or scratch, so the result must not outlive them. With "tns" bound to
// another namespace, "tns:Order" becomes "Order"; "xsd:int" becomes "xs:int" unless "xsd" is bound
// elsewhere.
const char *normalize_prefix(const QuorvelXsd *xsd, const char *value, char *scratch) {
  if (!value) return nullptr;
  const char *colon = std::strchr(value, ':');
  if (!colon) {
    // An unprefixed built-in name where the default namespace is XML Schema's.
    if (names_xsd(xsd, value, 0) && builtin_local(value, scratch)) {
      // Written here as well because builtin_local leaves scratch unset for names found in
      // kOtherBuiltins.
      std::memcpy(scratch, "xs:", 3);
      std::memcpy(scratch + 3, value, std::strlen(value) + 1);
      return scratch;
    }
    return value;
  }
  size_t prefix = static_cast<size_t>(colon - value);
  const char *local = colon + 1;
  bool xs_prefix = prefix == 2 && value[0] == 'x' && value[1] == 's';
  bool xsd_prefix = prefix == 3 && std::strncmp(value, "xsd", 3) == 0;
  // With both flags cleared, the name takes the path of any foreign prefix below and keeps only
  // its local part.
  if ((xs_prefix || xsd_prefix) && names_other(xsd, value, prefix)) xs_prefix = xsd_prefix = false;
  if (xs_prefix) return value;
  size_t room = kXsdNameScratch - 4;  // the local part is cut to 508 bytes
  size_t n = std::strlen(local);
  if (n > room) n = room;
  size_t at = 0;
  if (xsd_prefix || names_xsd(xsd, value, prefix)) {
    std::memcpy(scratch, "xs:", 3);
    at = 3;
  }
  std::memcpy(scratch + at, local, n);
  scratch[at + n] = '\0';
  return scratch;
}

bool in_schema_for_schemas(const QuorvelXsd *xsd) {
  return xsd && xsd->target_namespace && std::strcmp(xsd->target_namespace, kXsdNamespace) == 0;
}

}  // namespace

const char *xsd_normalize_name(const QuorvelXsd *xsd, const char *value, char *scratch) {
  const char *name = normalize_prefix(xsd, value, scratch);
  // Stepping over three bytes drops the prefix without another copy. Only names without a table
  // row lose it, so the schema for schemas can still refer to the tabled datatypes.
  if (xsd_is_builtin_name(name) && in_schema_for_schemas(xsd) && xsd_builtin_row(name) < 0) return name + 3;
  return name;
}

const char *xsd_normalize_ref(const QuorvelXsd *xsd, const char *value, char *scratch) {
  const char *name = normalize_prefix(xsd, value, scratch);
  // There is no table lookup here, so even "xs:int" becomes "int" in the schema for schemas.
  if (xsd_is_builtin_name(name) && in_schema_for_schemas(xsd)) return name + 3;
  return name;
}

char *xsd_normalized_copy(QuorvelXsd *xsd, const char *value) {
  char scratch[kXsdNameScratch];
  return xsd_strdup(xsd, xsd_normalize_name(xsd, value, scratch));
}

char *xsd_normalized_ref_copy(QuorvelXsd *xsd, const char *value) {
  char scratch[kXsdNameScratch];
  return xsd_strdup(xsd, xsd_normalize_ref(xsd, value, scratch));
}

size_t xsd_read_long(const char *text, int64_t *value) {
  *value = 0;
  if (!text) return 0;
  const char *p = text;
  while (xsd_space(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (*p < '0' || *p > '9') return 0;
  uint64_t magnitude = 0;
  // The negative side reaches one further, to 2^63, so the lowest 64-bit value is read exactly.
  uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  bool saturated = false;
  for (; *p >= '0' && *p <= '9'; ++p) {
    unsigned digit = static_cast<unsigned>(*p - '0');
    // Testing before multiplying keeps the product from overflowing. After 922337203685477580 a
    // positive number can still take a 7, but an 8 lowers the bound to 922337203685477579 and
    // saturates.
    if (!saturated && magnitude > (limit - digit) / 10) saturated = true;
    if (!saturated) magnitude = magnitude * 10 + digit;
  }
  if (saturated) magnitude = limit;
  *value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  // Digits past the limit are consumed too, so the length covers the whole number even when its
  // value was saturated.
  return static_cast<size_t>(p - text);
}

int32_t xsd_read_int32(const char *text) {
  int64_t v = 0;
  if (!xsd_read_long(text, &v)) return 0;
  // Longer numbers were already saturated to 64 bits, so "99999999999999999999" ends up as
  // INT32_MAX.
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

namespace {

// Only the text is lowered, so word must be in lower case, and the caller must make sure that n
// bytes can be read.
bool equal_nocase(const char *p, const char *word, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    char c = p[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

// White space and sign are taken by hand because std::from_chars accepts neither leading space nor
// a plus. The sign is applied at the end, and text must not be null.
const char *xsd_strtod(const char *text, double *value) {
  *value = 0;
  const char *p = text;
  while (xsd_space(static_cast<unsigned char>(*p))) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  const char *end = p + std::strlen(p);
  double v = 0;
  const char *stop = nullptr;
  // The long word is tried before "inf", which would otherwise match its first three letters and
  // leave "inity" unread.
  if (end - p >= 8 && equal_nocase(p, "infinity", 8)) {
    v = __builtin_inf();
    stop = p + 8;
  } else if (end - p >= 3 && (equal_nocase(p, "inf", 3) || equal_nocase(p, "nan", 3))) {
    v = equal_nocase(p, "nan", 3) ? __builtin_nan("") : __builtin_inf();
    stop = p + 3;
  } else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && p[2] != '+' && p[2] != '-') {
    // std::from_chars expects hexadecimal digits without the "0x", so reading starts after it.
    auto r = std::from_chars(p + 2, end, v, std::chars_format::hex);
    stop = r.ec == std::errc::invalid_argument ? p + 1 : r.ptr;  // "0x" alone reads the 0
    if (r.ec == std::errc::result_out_of_range) v = __builtin_inf();
  } else if (*p != '+' && *p != '-') {
    // A second sign is kept out by the condition above, since std::from_chars takes a minus itself
    // and would read the rest of "--5".
    auto r = std::from_chars(p, end, v, std::chars_format::general);
    if (r.ec != std::errc::invalid_argument) stop = r.ptr;
    if (r.ec == std::errc::result_out_of_range) {
      // strtod answers infinity for overflow and zero for underflow; the
      // sign of the exponent tells which.
      const char *e = p;
      while (e < r.ptr && *e != 'e' && *e != 'E') ++e;
      v = (e < r.ptr && e[1] == '-') ? 0.0 : __builtin_inf();
    }
  }
  if (!stop) return text;
  *value = negative ? -v : v;
  return stop;
}

bool xsd_read_double(const char *text, double *value) {
  if (!text) return false;
  const char *end = xsd_strtod(text, value);
  // Anything after the number fails the read, white space included: " 1.5" passes and "1.5 " does
  // not, though *value is set in both cases.
  return end != text && !*end;
}

// Tests only the start of the text after white space and an optional minus, so "-0000-01-01"
// matches and the remainder is left unchecked.
bool xsd_version_dependent_form(const char *value) {
  while (*value == ' ' || *value == '\t' || *value == '\n' || *value == '\r') ++value;
  if (*value == '-') ++value;
  return std::strncmp(value, "0000", 4) == 0 || std::strncmp(value, "+INF", 4) == 0;
}

bool xsd_boolean_true(const char *text) {
  if (!text) return false;
  while (xsd_space(static_cast<unsigned char>(*text))) ++text;
  size_t n = 0;
  while (text[n] && !xsd_space(static_cast<unsigned char>(text[n]))) ++n;
  // After the first word only white space may follow: "1 " is true, "true true" is not. Empty text
  // leaves n at 0 and gives false.
  for (size_t i = n; text[i]; ++i)
    if (!xsd_space(static_cast<unsigned char>(text[i]))) return false;
  return (n == 4 && std::strncmp(text, "true", 4) == 0) || (n == 1 && text[0] == '1');
}
