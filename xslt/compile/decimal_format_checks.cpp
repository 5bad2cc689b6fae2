// Static rules of xsl:decimal-format (XSLT 3.0 §16.4.1): each character
// attribute holds a single character (XTSE0020); two declarations of one
// format at the same import precedence that both give a property give it
// the same value, unless one of higher precedence gives it too (XTSE1290);
// and, once its declarations are merged, a format's
// picture characters are all distinct, zero-digit standing for the ten
// digits from it (XTSE1300).
#include <cstring>
#include <string_view>

#include "core/errors/last_error.h"
#include "functions/support/text_algorithms.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// Checks decimal formats at three stages. A declaration's attributes are first tested alone, then
// two declarations of one format can be compared, and finally the merged formats of the whole
// stylesheet are tested for clashes. The first two stages run over one table of properties and
// read the elements; the last reads the merged records, including any conflict already noted
// there.
struct Property {
  const char *attribute;
  const char *fallback;
  bool one_character;
};

// infinity and NaN may be strings of any length, so they skip the single-character test but still
// take part in the comparison of two declarations.
constexpr Property kProperties[] = {
    {"decimal-separator", ".", true}, {"grouping-separator", ",", true}, {"percent", "%", true},
    {"per-mille", "\u2030", true},    {"zero-digit", "0", true},         {"digit", "#", true},
    {"pattern-separator", ";", true}, {"exponent-separator", "e", true}, {"minus-sign", "-", true},
    {"infinity", "Infinity", false},  {"NaN", "NaN", false},
};

bool one_character(const char *text) {
  // Counts characters, not bytes: the per-mille sign takes three bytes in UTF-8 and passes because
  // the terminator follows them, while "ab" fails at its second byte.
  return *text != '\0' && text[xpath_utf8_char_bytes(text)] == '\0';
}

uint32_t code_point(const char *text) {
  return xpath_utf8_code_point(text, xpath_utf8_char_bytes(text));
}

// Returns false, so a check can report and give up in one statement.
bool fail(const char *code, QuorvelElement *element, const char *detail, const char *name) {
  qv::set_last_error_message("%s: line %ld: xsl:decimal-format: %s%s", code,
                             static_cast<long>(quorvel_node_line(quorvel_element_as_node(element))), detail,
                             name != nullptr ? name : "");
  return false;
}

// The picture characters of a merged format, each default filled in.
struct PictureCharacters {
  // Seven single characters plus the ten digits make 17.
  uint32_t points[17];
  size_t count = 0;
};

PictureCharacters picture_characters(const XsltDecimalFormat *format) {
  auto pick = [](const char *declared, const char *fallback) {
    // An undeclared property takes part with its default, so a declared character can clash with a
    // default one.
    return code_point(declared != nullptr && *declared != '\0' ? declared : fallback);
  };
  PictureCharacters set;
  set.points[set.count++] = pick(format->decimal_separator, ".");
  set.points[set.count++] = pick(format->grouping_separator, ",");
  set.points[set.count++] = pick(format->percent_text, "%");
  set.points[set.count++] = pick(format->per_mille_text, "\u2030");
  set.points[set.count++] = pick(format->digit, "#");
  set.points[set.count++] = pick(format->pattern_separator, ";");
  set.points[set.count++] = pick(format->exponent_separator, "e");
  const uint32_t zero = pick(format->zero_text, "0");
  // The digit family follows from its zero: U+0660 brings in U+0660 to U+0669. With the default
  // zero, "5" as a separator is a clash.
  for (uint32_t d = 0; d < 10; ++d) set.points[set.count++] = zero + d;
  return set;
}

}  // namespace

bool xslt_check_decimal_format_declaration(QuorvelElement *element) {
  for (const Property &property : kProperties) {
    const char *value = quorvel_element_attribute(element, property.attribute);
    // An absent attribute passes, but an empty one fails, as it holds no character.
    if (property.one_character && value != nullptr && !one_character(value))
      return fail("XTSE0020", element, "this attribute must be a single character: ", property.attribute);
  }
  return true;
}

// Only properties given by both elements are compared, as written. Returns the first differing
// name in table order, or NULL when they agree.
const char *xslt_decimal_format_disagreement(QuorvelElement *element, QuorvelElement *other) {
  for (const Property &property : kProperties) {
    const char *mine = quorvel_element_attribute(element, property.attribute);
    const char *theirs = quorvel_element_attribute(other, property.attribute);
    if (mine != nullptr && theirs != nullptr && std::strcmp(mine, theirs) != 0) return property.attribute;
  }
  return nullptr;
}

bool xslt_check_decimal_formats(const XsltCompiledStylesheet *sheet) {
  if (sheet == nullptr) return true;
  for (const XsltDecimalFormat *format = sheet->decimal_formats; format != nullptr; format = format->next) {
    // A recorded conflict is reported before the characters of the same format are looked at.
    if (format->conflict != nullptr)
      return fail("XTSE1290", format->conflict_at, "declared twice at one import precedence with different values of ",
                  format->conflict);
    const PictureCharacters set = picture_characters(format);
    // Compares each pair once. With only grouping-separator="." declared, decimal-separator keeps
    // its default ".", so the first two points are equal and the format is rejected.
    for (size_t i = 0; i < set.count; ++i)
      for (size_t j = i + 1; j < set.count; ++j)
        if (set.points[i] == set.points[j]) {
          qv::set_last_error_message("XTSE1300: xsl:decimal-format %s: one character has two roles in pictures",
                                     format->name != nullptr ? format->name : "(unnamed)");
          return false;
        }
  }
  return true;
}
