// Reading entity, element-type and notation declarations into the tables.
#include <cstring>
#include <string_view>

#include "core/memory/pool.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd/dtd_lexer.h"
#include "parser/dtd/dtd_reader.h"
#include "parser/dtd/xinclude.h"

using namespace qv::dtd;

namespace {

// External identifier: "SYSTEM" and a literal, or "PUBLIC", a literal and an
// optional second one. False when neither keyword stands at *p.
bool scan_external_id(const char *&p, const char *end, std::string_view *public_id, std::string_view *system_id,
                      bool *has_public, bool *has_system) {
  const char *q = skip_space(p, end);
  if (starts_with(q, end, "SYSTEM")) {
    q += 6;
    *has_system = scan_literal(q, end, system_id);
  } else if (starts_with(q, end, "PUBLIC")) {
    q += 6;
    *has_public = scan_literal(q, end, public_id);
    *has_system = scan_literal(q, end, system_id);
  } else {
    return false;
  }
  p = q;
  return true;
}

// Pool copy of an optional string: true when absent or copied.
bool copy_optional(QuorvelDtd *dtd, bool present, std::string_view text, char **out) {
  *out = nullptr;
  if (!present) return true;
  *out = dtd_pool_copy(dtd, text);
  return *out != nullptr;
}

// Adds a finished record; a failure other than an earlier declaration of
// the same name means memory ran out and loses the declaration.
template <typename Record>
void add_or_mark(QuorvelDtd *dtd, Record *record, int (*add)(QuorvelDtd *, Record *), bool already_declared) {
  if (!add(dtd, record) && !already_declared) dtd_mark_out_of_memory(dtd);
}

// Just past the ')' that closes the '(' at p, nested groups counted and
// quoted strings skipped; NULL when the text ends first.
const char *matching_parenthesis(const char *p, const char *end) {
  int depth = 0;
  while (p < end) {
    const char c = *p++;
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth == 0) return p;
    } else if (c == '"' || c == '\'') {
      p = skip_past(p, end, c);
    }
  }
  return nullptr;
}

// A system identifier declared in an external text is relative to that
// text, not to the document: the record keeps it resolved against the
// text's location. False when memory runs out.
bool locate(QuorvelDtd *dtd, DtdEntityDeclaration *record) {
  if (!record->system_id || !dtd->declaring_base || !*dtd->declaring_base) return true;
  char merged[kXIncludeUriSize];
  if (!xinclude_merge_uri(dtd->declaring_base, record->system_id, merged)) return true;  // too long: as written
  if (std::strcmp(merged, record->system_id) == 0) return true;
  record->location = dtd_pool_copy(dtd, merged);
  return record->location != nullptr;
}

}  // namespace

char *dtd_pool_copy(QuorvelDtd *dtd, std::string_view text) {
  char *copy = quorvel_pool_strndup(dtd->pool, text.data(), text.size());
  if (!copy) dtd_mark_out_of_memory(dtd);
  return copy;
}

const char *dtd_read_entity_decl(QuorvelDtd *dtd, const char *p, const char *end) {
  p = skip_space(p + 8, end);  // "<!ENTITY"
  const bool parameter = p < end && *p == '%';
  if (parameter) ++p;
  const std::string_view name = scan_name(p, end);
  std::string_view public_id, system_id, value, notation;
  bool has_public = false, has_system = false, has_value = false;
  const bool external = scan_external_id(p, end, &public_id, &system_id, &has_public, &has_system);
  if (!external) has_value = scan_literal(p, end, &value);
  p = skip_space(p, end);
  const bool has_notation = starts_with(p, end, "NDATA");
  if (has_notation) {
    p += 5;
    notation = scan_name(p, end);
  }
  const char *close = find_byte(p, end, '>');
  if (close == end || name.empty()) {
    dtd->malformed = 1;
    return close < end ? close + 1 : end;
  }
  DtdEntityDeclaration *record = dtd_entity_decl_create_pooled(name, parameter, dtd->pool);
  if (!record) {
    dtd_mark_out_of_memory(dtd);
    return close + 1;
  }
  record->kind = external ? kDtdEntityExternal : kDtdEntityInternal;
  if (copy_optional(dtd, has_value, value, &record->replacement) &&
      copy_optional(dtd, has_system, system_id, &record->system_id) &&
      copy_optional(dtd, has_public, public_id, &record->public_id) &&
      copy_optional(dtd, has_notation && !notation.empty(), notation, &record->notation) &&
      locate(dtd, record)) {
    add_or_mark(dtd, record, ttdtd_add_entity, dtd_lookup_entity_declaration(dtd, record->name) != nullptr);
  }
  return close + 1;
}

const char *dtd_read_element_decl(QuorvelDtd *dtd, const char *p, const char *end) {
  p += 9;  // "<!ELEMENT"
  const std::string_view name = scan_name(p, end);
  p = skip_space(p, end);
  int32_t kind = kDtdContentAny;
  std::string_view model;
  if (starts_with(p, end, "EMPTY")) {
    kind = kDtdContentEmpty;
    p += 5;
  } else if (starts_with(p, end, "ANY")) {
    p += 3;
  } else if (p < end && *p == '(') {
    const char *close = matching_parenthesis(p, end);
    if (!close) {
      dtd->malformed = 1;
      return end;
    }
    if (close < end && (*close == '?' || *close == '*' || *close == '+')) ++close;
    model = std::string_view(p, static_cast<size_t>(close - p));
    kind = model.find("#PCDATA") != std::string_view::npos ? kDtdContentMixed : kDtdContentElements;
    p = close;
  }
  const char *close = find_byte(p, end, '>');
  if (close == end || name.empty()) {
    dtd->malformed = 1;
    return close < end ? close + 1 : end;
  }
  auto *record = static_cast<DtdElementDeclaration *>(quorvel_pool_alloc(dtd->pool, sizeof(DtdElementDeclaration)));
  if (!record) {
    dtd_mark_out_of_memory(dtd);
    return close + 1;
  }
  record->content_kind = kind;
  record->name = dtd_pool_copy(dtd, name);
  const DtdElementDeclaration *earlier = dtd_lookup_element(dtd, name);
  // The first declaration stands; a repeated one is remembered for a
  // validator (XML 1.0 Unique Element Type Declaration).
  if (earlier && !dtd->repeated_element) dtd->repeated_element = earlier->name;
  if (record->name && copy_optional(dtd, !model.empty(), model, &record->content_model))
    add_or_mark(dtd, record, ttdtd_add_element, earlier != nullptr);
  return close + 1;
}

const char *dtd_read_notation_decl(QuorvelDtd *dtd, const char *p, const char *end) {
  p += 10;  // "<!NOTATION"
  const std::string_view name = scan_name(p, end);
  std::string_view public_id, system_id;
  bool has_public = false, has_system = false;
  scan_external_id(p, end, &public_id, &system_id, &has_public, &has_system);
  p = skip_space(p, end);
  if (p == end || *p != '>' || name.empty()) {
    dtd->malformed = 1;
    return skip_past(p, end, '>');
  }
  auto *record =
      static_cast<DtdNotationDeclaration *>(quorvel_pool_alloc(dtd->pool, sizeof(DtdNotationDeclaration)));
  if (!record) {
    dtd_mark_out_of_memory(dtd);
    return p + 1;
  }
  record->name = dtd_pool_copy(dtd, name);
  if (record->name && copy_optional(dtd, has_public, public_id, &record->public_id) &&
      copy_optional(dtd, has_system, system_id, &record->system_id))
    add_or_mark(dtd, record, ttdtd_add_notation, dtd_lookup_notation(dtd, name) != nullptr);
  return p + 1;
}
