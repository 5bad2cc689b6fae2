// Reading attribute-list declarations into the attribute table.
#include <string_view>

#include "parser/dtd/dtd.h"
#include "parser/dtd/dtd_lexer.h"
#include "parser/dtd/dtd_reader.h"

using namespace qv::dtd;

namespace {

// The text between '(' at p and the next ')'; *p moves past the ')'.
// False when the text ends first (*p is then end).
bool scan_enumeration(const char *&p, const char *end, std::string_view *inside) {
  const char *close = find_byte(p + 1, end, ')');
  *inside = std::string_view(p + 1, static_cast<size_t>(close - p - 1));
  p = close < end ? close + 1 : end;
  return close < end;
}

// A type word: up to '#', '>' or whitespace.
std::string_view scan_type_word(const char *&p, const char *end) {
  const char *start = p;
  while (p < end && *p != '#' && *p != '>' && !is_space(*p)) ++p;
  return std::string_view(start, static_cast<size_t>(p - start));
}

struct AttributeSyntax {
  std::string_view type;        // empty: "CDATA"
  std::string_view allowed;     // an enumeration or type NOTATION: what its parentheses hold
  int32_t default_kind = kDtdDefaultImplied;
  bool has_value = false;
  std::string_view value;
};

// The type and default of one attribute; false when the text ended inside
// an enumeration.
bool scan_attribute(const char *&p, const char *end, AttributeSyntax *out) {
  p = skip_space(p, end);
  if (p < end && *p == '(') {
    if (!scan_enumeration(p, end, &out->type)) return false;
    out->allowed = out->type;
  } else {
    out->type = scan_type_word(p, end);
    // The type stays "NOTATION"; the notations it allows are kept apart.
    const char *q = skip_space(p, end);
    if (out->type == "NOTATION" && q < end && *q == '(') {
      p = q;
      if (!scan_enumeration(p, end, &out->allowed)) return false;
    }
  }
  p = skip_space(p, end);
  if (scan_literal(p, end, &out->value)) {
    out->default_kind = kDtdDefaultValue;
    out->has_value = true;
  } else if (p < end && *p == '#') {
    ++p;
    const std::string_view keyword = scan_name(p, end);
    if (keyword == "REQUIRED") {
      out->default_kind = kDtdDefaultRequired;
    } else if (keyword == "IMPLIED") {
      out->default_kind = kDtdDefaultImplied;
    } else if (keyword == "FIXED") {
      out->default_kind = kDtdDefaultFixed;
      out->has_value = scan_literal(p, end, &out->value);
    }
  }
  return true;
}

void add_attribute(QuorvelDtd *dtd, std::string_view element, std::string_view attribute,
                   const AttributeSyntax &syntax) {
  DtdAttributeDeclaration *declaration = dtd_attribute_decl_create_pooled(element, attribute, dtd->pool);
  if (!declaration) {
    dtd_mark_out_of_memory(dtd);
    return;
  }
  if (!syntax.type.empty() && !(declaration->type = dtd_pool_copy(dtd, syntax.type))) return;
  if (syntax.allowed.data() == syntax.type.data() && !syntax.type.empty())
    declaration->allowed = declaration->type;
  else if (syntax.type == "NOTATION" && !(declaration->allowed = dtd_pool_copy(dtd, syntax.allowed)))
    return;
  declaration->default_kind = syntax.default_kind;
  if (syntax.has_value && !(declaration->default_value = dtd_pool_copy(dtd, syntax.value))) return;
  if (!ttdtd_add_attribute(dtd, declaration) && !dtd_lookup_attribute_view(dtd, element, attribute))
    dtd_mark_out_of_memory(dtd);
}

}  // namespace

const char *dtd_read_attlist_decl(QuorvelDtd *dtd, const char *p, const char *end) {
  p += 9;  // "<!ATTLIST"
  const std::string_view element = scan_name(p, end);
  if (element.empty()) {
    dtd->malformed = 1;
    return skip_past(p, end, '>');
  }
  for (;;) {
    p = skip_space(p, end);
    if (p == end) {
      dtd->malformed = 1;  // the list never ends
      return end;
    }
    if (*p == '>') return p + 1;
    const std::string_view attribute = scan_name(p, end);
    if (attribute.empty()) return p;  // what follows is skipped as unknown text
    AttributeSyntax syntax;
    if (!scan_attribute(p, end, &syntax)) {
      dtd->malformed = 1;
      return end;
    }
    add_attribute(dtd, element, attribute, syntax);
  }
}
