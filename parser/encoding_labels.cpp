/*
 * Turns an encoding name into the EncodingKind that selects a decoder. A name is compared with the
 * fixed labels first, ignoring ASCII case, and only a name not found there goes to the index
 * lookup of the single-byte tables. When both fail the result is kUnknown, which callers have to
 * test before decoding. The labels are constant and nothing is cached, so calls do not depend on
 * each other.
 */
#include "parser/encoding_labels.h"

#include "parser/single_byte_encodings.h"

namespace qv {
namespace {

struct Label {
  std::string_view name;
  EncodingKind kind;
};

// Registered names and aliases; names holding ':' cannot appear in a
// declaration and are left out.
constexpr Label kLabels[] = {
    {"UTF-8", EncodingKind::kUtf8},
    {"UTF8", EncodingKind::kUtf8},
    {"csUTF8", EncodingKind::kUtf8},
    {"UTF-16", EncodingKind::kUtf16},
    {"csUTF16", EncodingKind::kUtf16},
    {"UTF-16LE", EncodingKind::kUtf16LE},
    {"csUTF16LE", EncodingKind::kUtf16LE},
    {"UTF-16BE", EncodingKind::kUtf16BE},
    {"csUTF16BE", EncodingKind::kUtf16BE},
    {"ISO-8859-1", EncodingKind::kLatin1},
    {"ISO_8859-1", EncodingKind::kLatin1},
    {"ISO8859-1", EncodingKind::kLatin1},
    {"iso-ir-100", EncodingKind::kLatin1},
    {"latin1", EncodingKind::kLatin1},
    {"latin-1", EncodingKind::kLatin1},
    {"l1", EncodingKind::kLatin1},
    {"IBM819", EncodingKind::kLatin1},
    {"CP819", EncodingKind::kLatin1},
    {"csISOLatin1", EncodingKind::kLatin1},
    {"US-ASCII", EncodingKind::kAscii},
    {"ASCII", EncodingKind::kAscii},
    {"ANSI_X3.4-1968", EncodingKind::kAscii},
    {"ANSI_X3.4-1986", EncodingKind::kAscii},
    {"iso-ir-6", EncodingKind::kAscii},
    {"ISO646-US", EncodingKind::kAscii},
    {"us", EncodingKind::kAscii},
    {"IBM367", EncodingKind::kAscii},
    {"cp367", EncodingKind::kAscii},
    {"csASCII", EncodingKind::kAscii},
    {"windows-1252", EncodingKind::kWindows1252},
    {"cswindows1252", EncodingKind::kWindows1252},
    {"cp1252", EncodingKind::kWindows1252},
    {"x-cp1252", EncodingKind::kWindows1252},
};

// Only A to Z change, whatever the locale; other bytes must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  // Equal lengths keep b[i] in range below and rule out prefix matches, so "UTF-16" does not match
  // "UTF-16LE".
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace

EncodingKind encoding_by_name(std::string_view name) {
  for (const Label &label : kLabels)
    if (same_ignoring_case(label.name, name)) return label.kind;
  const int table = single_byte_encoding_index(name);
  // Table kinds start at 16, so index 3 becomes kind 19, and encoding_table_index turns 19 back
  // into 3. A negative index means no table has the name.
  if (table >= 0) return static_cast<EncodingKind>(static_cast<int>(EncodingKind::kSingleByteTable) + table);
  return EncodingKind::kUnknown;
}

}  // namespace qv
