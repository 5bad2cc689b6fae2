// Declarations of the five predefined entities (XML 1.0 §4.6): a document
// may declare them, but lt and amp only as a reference to their own
// character, escaped twice, and none of them as an external entity. Any
// other declaration is an error, not a fatal error: the built-in meaning
// stands, and the parser only notes it.
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/text/predefined_entities.h"
#include "parser/dtd/dtd.h"

namespace {

// The replacement text of a declaration written `written` (character
// references replaced, the rest as it is) into out; false when it does not
// fit, which no allowed text comes near.
bool replace_character_references(const char *written, char *out, size_t size) {
  size_t used = 0;
  for (const char *p = written; *p;) {
    uint32_t code_point = 0;
    const char *end = nullptr;
    if (p[0] == '&' && p[1] == '#') {
      const bool hex = p[2] == 'x';
      const char *d = p + (hex ? 3 : 2);
      for (; *d && *d != ';' && code_point <= 0x10FFFF; ++d) {
        const char c = static_cast<char>(*d | 0x20);
        if (*d >= '0' && *d <= '9') code_point = code_point * (hex ? 16 : 10) + static_cast<uint32_t>(*d - '0');
        else if (hex && c >= 'a' && c <= 'f') code_point = code_point * 16 + static_cast<uint32_t>(c - 'a' + 10);
        else break;
      }
      if (*d == ';' && code_point > 0 && code_point < 0x80) end = d + 1;
    }
    if (used + 1 >= size) return false;
    if (end) {
      out[used++] = static_cast<char>(code_point);
      p = end;
    } else {
      out[used++] = *p++;
    }
  }
  out[used] = '\0';
  return true;
}

}  // namespace

unsigned dtd_misdeclared_predefined(const QuorvelDtd *dtd) {
  unsigned found = 0;
  if (!dtd) return found;
  for (size_t i = 0; i < std::size(qv::_predefined_entities); ++i) {
    const std::string_view name = qv::_predefined_entities[i].name;
    const DtdEntityDeclaration *declaration = dtd_lookup_entity_declaration(dtd, name);
    if (!declaration) continue;
    char text[64];
    const bool allowed = declaration->kind != kDtdEntityExternal && declaration->replacement &&
                         replace_character_references(declaration->replacement, text, sizeof text) &&
                         qv::predefined_redeclaration_allowed(name, text);
    if (!allowed) found |= 1u << i;
  }
  return found;
}
