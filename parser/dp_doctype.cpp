// The DOCTYPE declaration and the XML declaration as the single-pass parser
// meets them.
#include <iterator>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/leaf.h"
#include "core/text/predefined_entities.h"
#include "core/tree/namespace_declarations.h"
#include "parser/doctype_extent.h"
#include "parser/dp_state.h"
#include "parser/line_ends.h"
#include "parser/dtd/dtd.h"

namespace {

constexpr size_t kDoctypeKeyword = 7;  // "DOCTYPE"
constexpr size_t kDtdUnreadWarnings = 16;  // named one by one; the rest counted

bool is_quote(char c) { return c == '"' || c == '\''; }

// Reads a quoted literal at p (which must be a quote); zero-terminates it in
// place and returns its start, moving *cursor past it. A literal without its
// closing quote runs to the end of the input.
char *read_literal(char **cursor, char *end) {
  char *p = *cursor;
  if (p >= end || !is_quote(*p)) return nullptr;
  char quote = *p++;
  char *start = p;
  auto *close = static_cast<char *>(std::memchr(p, quote, static_cast<size_t>(end - p)));
  if (!close) {
    *cursor = end;
    return start;
  }
  *close = '\0';
  *cursor = close + 1;
  return start;
}

char *find_byte(char *p, char *end, char c) {
  if (p >= end) return nullptr;
  return static_cast<char *>(std::memchr(p, c, static_cast<size_t>(end - p)));
}

// The external subset, read after the internal one so that the internal
// subset's declarations win (XML 1.0 §2.8). The system identifiers it
// declares are relative to it.
void read_external_subset(QuorvelDtd *dtd, const char *system_id) {
  size_t length = 0;
  char *loaded = dtd->pe_loader(dtd->pe_loader_data, system_id, &length, dtd);
  if (!loaded) {
    dtd_note_unread(dtd, system_id);
    return;
  }
  if (length) dtd_parse_into(dtd, loaded, length, 0, system_id);
  qv::hook_free(loaded);
}

// What the DTD could not read is a warning in the document's diagnostics
// (the parse goes on without those declarations, as XML 1.0 section 5.1
// lets a processor do), placed at the document type declaration.
bool warn_unread(DpState &s, const QuorvelDtd *dtd, const char *at) {
  const DtdUnreadText *notes[kDtdUnreadWarnings];
  size_t count = 0;
  for (const DtdUnreadText *note = dtd->unread; note != nullptr && count < kDtdUnreadWarnings; note = note->next)
    notes[count++] = note;
  while (count > 0)  // in the order they were met
    if (!dp_diag(s, at, kDpWarningUnreadDtdText, "External DTD text cannot be read: %s", notes[--count]->location))
      return false;
  if (dtd->unread_count > kDtdUnreadWarnings &&
      !dp_diag(s, at, kDpWarningUnreadDtdText, "%llu more external DTD texts cannot be read",
               static_cast<unsigned long long>(dtd->unread_count - kDtdUnreadWarnings)))
    return false;
  return true;
}

// A predefined entity declared other than XML 1.0 §4.6 asks is an error,
// not a fatal one: its built-in meaning stands, and a warning in the
// diagnostics, at the document type declaration, says so.
bool warn_misdeclared_predefined(DpState &s, const QuorvelDtd *dtd, const char *at) {
  const unsigned misdeclared = dtd_misdeclared_predefined(dtd);
  for (size_t i = 0; i < std::size(qv::_predefined_entities); ++i) {
    if (!(misdeclared & (1u << i))) continue;
    const std::string_view name = qv::_predefined_entities[i].name;
    if (!dp_diag(s, at, kDpWarningPredefinedDeclaration,
                 "The predefined entity '%.*s' must be declared as an internal entity whose text is a reference to "
                 "its character; the declaration is ignored",
                 static_cast<int>(name.size()), name.data()))
      return false;
  }
  return true;
}

// Lists the declarations that give an element a namespace declaration by
// default (Namespaces in XML 1.0 §3: a defaulted attribute declares as a
// written one does). False when memory runs out.
bool note_namespace_defaults(DpState &s, const QuorvelDtd *dtd) {
  uint32_t count = 0;
  for (uint64_t i = 0; i < dtd->defaulted_count; ++i)
    if (is_namespace_declaration_name(dtd->defaulted[i]->attribute_name)) ++count;
  if (count == 0) return true;
  auto **list = static_cast<const DtdAttributeDeclaration **>(
      quorvel_pool_alloc(s.pool, count * sizeof(const DtdAttributeDeclaration *)));
  if (!list) return false;
  uint32_t n = 0;
  for (uint64_t i = 0; i < dtd->defaulted_count; ++i)
    if (is_namespace_declaration_name(dtd->defaulted[i]->attribute_name)) list[n++] = dtd->defaulted[i];
  s.namespace_defaults = list;
  s.namespace_default_count = count;
  return true;
}

}  // namespace

bool dp_parse_doctype(DpState &s, char **cursor) {
  char *end = s.end;
  QuorvelPool *pool = s.pool;
  QuorvelDocument *doc = s.doc;
  QuorvelDtd **dtd = &s.dtd;
  char *lt = *cursor;
  char *p = lt + 2;
  if (static_cast<size_t>(end - p) < kDoctypeKeyword || std::memcmp(p, "DOCTYPE", kDoctypeKeyword) != 0) {
    // Another declaration: skipped up to its '>'.
    char *gt = find_byte(p, end, '>');
    *cursor = gt ? gt + 1 : end;
    return true;
  }
  p = dp_skip_space(p + kDoctypeKeyword);
  char *name = p;
  char *name_end = dp_skip_name(p);
  size_t name_length = static_cast<size_t>(name_end - name);

  const DoctypeExtent extent = doctype_extent(lt, static_cast<size_t>(end - lt));
  char *subset = extent.subset_begin ? lt + extent.subset_begin : nullptr;
  char *subset_close = subset ? lt + extent.subset_end : nullptr;
  // A document type declaration that runs to the end of the input (its
  // subset, a literal or a comment in it never closed) is truncated markup:
  // written back, it would swallow what follows it. Before the root element
  // such a text has no root; after it, the document ends in a broken tag.
  if (!extent.complete) return false;
  *cursor = lt + extent.end;

  QuorvelDoctypeRecord *record = name_length ? quorvel_doctype_create(name, name_length, pool) : nullptr;
  if (name_length && !record) return false;
  if (record) doc->doctype = record;

  // External identifier, read before anything is terminated in place.
  char *q = dp_skip_space(name_end);
  char *limit = subset ? subset - 1 : (*cursor > lt ? *cursor - 1 : end);
  char *public_id = nullptr;
  char *system_id = nullptr;
  if (limit - q >= 6 && std::memcmp(q, "SYSTEM", 6) == 0) {
    q = dp_skip_space(q + 6);
    system_id = read_literal(&q, limit);
  } else if (limit - q >= 6 && std::memcmp(q, "PUBLIC", 6) == 0) {
    q = dp_skip_space(q + 6);
    public_id = read_literal(&q, limit);
    q = dp_skip_space(q);
    system_id = read_literal(&q, limit);
  }
  if (record) {
    quorvel_doctype_set_public_id(record, public_id, pool);
    quorvel_doctype_set_system_id(record, system_id, pool);
    if ((public_id && !record->public_id) || (system_id && !record->system_id)) return false;
  }

  size_t subset_length = subset ? static_cast<size_t>(subset_close - subset) : 0;
  if (subset && subset_close < end) *subset_close = '\0';
  if (record && subset_length) {
    record->internal_subset = quorvel_pool_strndup(pool, subset, subset_length);
    if (!record->internal_subset) return false;
    record->internal_subset[collapse_line_ends(record->internal_subset, subset_length)] = '\0';
  }
  // The external subset is read only through the loader a caller supplied.
  const bool external = s.pe_loader != nullptr && system_id != nullptr && *system_id != '\0';
  if ((subset_length == 0 && !external) || *dtd) return true;
  QuorvelDtd *made = quorvel_dtd_create(pool);
  if (!made) return false;
  quorvel_dtd_set_pe_loader(made, s.pe_loader, s.pe_loader_data);
  if (subset_length) dtd_parse_into(made, subset, subset_length, 0);
  if (external) read_external_subset(made, system_id);
  quorvel_dtd_set_pe_loader(made, nullptr, nullptr);  // the loader's data is the caller's, for this parse only
  *dtd = made;
  if (!note_namespace_defaults(s, made)) return false;
  if (made->unread_count > 0 && !warn_unread(s, made, lt)) return false;
  if (!warn_misdeclared_predefined(s, made, lt)) return false;
  return !made->out_of_memory;
}

void dp_read_xml_declaration(DpState &s, char *data) {
  s.declaration_seen = true;
  char *p = data;
  for (;;) {
    p = dp_skip_space(p);
    if (!*p) return;
    char *name = p;
    while (*p && *p != '=' && !is_space_byte(static_cast<unsigned char>(*p))) ++p;
    size_t name_length = static_cast<size_t>(p - name);
    p = dp_skip_space(p);
    if (*p != '=') return;
    p = dp_skip_space(p + 1);
    if (!is_quote(*p)) return;
    char quote = *p++;
    char *value = p;
    while (*p && *p != quote) ++p;
    if (!*p) return;
    *p++ = '\0';
    std::string_view key(name, name_length);
    if (key == "version") {
      s.version = value;
    } else if (key == "encoding") {
      s.encoding = value;
    } else if (key == "standalone") {
      if (std::strcmp(value, "yes") == 0) {
        s.standalone = 1;
      } else if (std::strcmp(value, "no") == 0) {
        s.standalone = 0;
      }
    }
  }
}
