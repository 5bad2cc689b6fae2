// Declarations that included nodes rely on (XInclude 1.0 section 4.5.2):
// the unparsed entities their ENTITY and ENTITIES attributes name, with
// those entities' notations, and the entities of references left
// unexpanded. Each is declared in the host as well (in its DTD and its
// document type's internal subset), unless the host already declares the
// same one; a host declaration of the same name that differs is a conflict.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/memory/pool.h"
#include "core/records/document.h"
#include "core/records/node_records.h"
#include "parser/dtd/dtd.h"
#include "parser/dtd/xinclude.h"

namespace {

// Declaration text being put together.
class Buffer {
 public:
  [[nodiscard]] bool append(std::string_view text) {
    for (char c : text)
      if (!bytes_.push(c)) return false;
    return true;
  }
  const char *data() const { return bytes_.data(); }
  size_t size() const { return bytes_.size(); }
  std::string_view view() const { return {bytes_.data(), bytes_.size()}; }

 private:
  qv::GrowableArray<char, 256> bytes_;
};

struct Merge {
  QuorvelDocument *host;
  const char *host_base;
  const QuorvelDtd *from;
  const char *from_base;
  char *why;
  size_t why_size;
};

bool same_text(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

// A system identifier as the host reads it: resolved where it was declared,
// then made relative to the host's base (`out` holds kXIncludeUriSize bytes).
void host_system_id(const Merge &merge, const char *declared, char *out) {
  char resolved[kXIncludeUriSize];
  if (!xinclude_merge_uri(merge.from_base, declared, resolved)) {
    std::snprintf(out, kXIncludeUriSize, "%s", declared);
    return;
  }
  if (*merge.host_base) {
    xinclude_relative_uri(merge.host_base, resolved, out);
  } else {
    std::snprintf(out, kXIncludeUriSize, "%s", resolved);
  }
}

// Two system identifiers name the same resource when written alike or when
// they resolve alike from where each was declared.
bool same_system_id(const Merge &merge, const char *host_id, const char *from_id) {
  if (same_text(host_id, from_id)) return true;
  if (!host_id || !from_id) return false;
  char a[kXIncludeUriSize];
  char b[kXIncludeUriSize];
  return xinclude_merge_uri(merge.host_base, host_id, a) && xinclude_merge_uri(merge.from_base, from_id, b) &&
         std::strcmp(a, b) == 0;
}

// Appends a literal in quotes that do not occur in it ('"' becomes &#34;
// when both occur; in entity values that reference stands for the quote).
bool append_literal(Buffer &out, const char *text) {
  const char quote = std::strchr(text, '"') && !std::strchr(text, '\'') ? '\'' : '"';
  if (!out.append(" ") || !out.append(std::string_view(&quote, 1))) return false;
  for (const char *c = text; *c; ++c) {
    bool ok = *c == quote ? out.append("&#34;") : out.append(std::string_view(c, 1));
    if (!ok) return false;
  }
  return out.append(std::string_view(&quote, 1));
}

bool append_external_id(const Merge &merge, Buffer &out, const char *public_id, const char *system_id) {
  if (public_id) {
    if (!out.append(" PUBLIC") || !append_literal(out, public_id)) return false;
  } else if (!out.append(" SYSTEM")) {
    return false;
  }
  if (!system_id) return true;
  char relative[kXIncludeUriSize];
  host_system_id(merge, system_id, relative);
  return append_literal(out, relative);
}

// The host's DTD and document type, made when it has none.
QuorvelDtd *host_dtd(QuorvelDocument *host) {
  if (!host->dtd && host->pool) host->dtd = quorvel_dtd_create(host->pool);
  return host->dtd;
}

// Reads one declaration into the host's DTD and appends it to the internal
// subset of its document type.
bool declare_in_host(QuorvelDocument *host, std::string_view declaration) {
  QuorvelDtd *dtd = host_dtd(host);
  if (!dtd) return false;
  QuorvelDoctypeRecord *doctype = quorvel_document_internal_subset(host);
  if (!doctype) {
    QuorvelElement *root = quorvel_document_root(host);
    const char *name = root ? quorvel_element_name(root) : "";
    doctype = quorvel_document_set_doctype(host, *name ? name : "document", nullptr, nullptr);
    if (!doctype) return false;
  }
  const char *old = doctype->internal_subset ? doctype->internal_subset : "";
  Buffer subset;
  if (!subset.append(old) || (*old && !subset.append("\n")) || !subset.append(declaration)) return false;
  char *copy = quorvel_pool_strndup(host->pool, subset.data(), subset.size());
  if (!copy) return false;
  doctype->internal_subset = copy;
  dtd_parse_into(dtd, declaration.data(), declaration.size(), 0);
  return true;
}

XIncludeMergeStatus conflict(const Merge &merge, const char *kind, const char *name) {
  std::snprintf(merge.why, merge.why_size,
                "the included %s '%s' differs from the one of the same name the document declares", kind, name);
  return XIncludeMergeStatus::kConflict;
}

XIncludeMergeStatus merge_notation(const Merge &merge, const char *name) {
  const DtdNotationDeclaration *from = dtd_lookup_notation(merge.from, name);
  if (!from) return XIncludeMergeStatus::kDone;
  const DtdNotationDeclaration *have = merge.host->dtd ? dtd_lookup_notation(merge.host->dtd, name) : nullptr;
  if (have) {
    bool same = same_text(have->public_id, from->public_id) && same_system_id(merge, have->system_id, from->system_id);
    return same ? XIncludeMergeStatus::kDone : conflict(merge, "notation", name);
  }
  Buffer text;
  bool ok = text.append("<!NOTATION ") && text.append(name) &&
            append_external_id(merge, text, from->public_id, from->system_id) && text.append(">");
  return ok && declare_in_host(merge.host, text.view()) ? XIncludeMergeStatus::kDone : XIncludeMergeStatus::kMemory;
}

XIncludeMergeStatus merge_entity(const Merge &merge, const DtdEntityDeclaration *from) {
  const DtdEntityDeclaration *have =
      merge.host->dtd ? dtd_lookup_entity_declaration(merge.host->dtd, from->name) : nullptr;
  if (have) {
    bool same = have->kind == from->kind && same_text(have->replacement, from->replacement) &&
                same_text(have->public_id, from->public_id) && same_text(have->notation, from->notation) &&
                same_system_id(merge, have->system_id, from->system_id);
    if (!same) return conflict(merge, from->notation ? "unparsed entity" : "entity", from->name);
  } else {
    Buffer text;
    bool ok = text.append("<!ENTITY ") && text.append(from->name);
    if (from->kind == kDtdEntityInternal) {
      ok = ok && append_literal(text, from->replacement ? from->replacement : "");
    } else {
      ok = ok && append_external_id(merge, text, from->public_id, dtd_entity_location(from));
      if (from->notation) ok = ok && text.append(" NDATA ") && text.append(from->notation);
    }
    ok = ok && text.append(">");
    if (!ok || !declare_in_host(merge.host, text.view())) return XIncludeMergeStatus::kMemory;
  }
  return from->notation ? merge_notation(merge, from->notation) : XIncludeMergeStatus::kDone;
}

bool is_token_separator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The unparsed entities an element's ENTITY and ENTITIES attributes name.
XIncludeMergeStatus merge_attributes(const Merge &merge, QuorvelElement *element) {
  size_t count = quorvel_element_attribute_count(element);
  const char *element_name = quorvel_element_name(element);
  for (size_t i = 0; i < count; ++i) {
    const DtdAttributeDeclaration *declared =
        ttdtd_lookup_attribute(merge.from, element_name, quorvel_element_attribute_name_at(element, i));
    if (!declared || !declared->type ||
        (std::strcmp(declared->type, "ENTITY") != 0 && std::strcmp(declared->type, "ENTITIES") != 0))
      continue;
    const char *value = quorvel_element_attribute_value_at(element, i);
    for (const char *c = value ? value : ""; *c;) {
      while (is_token_separator(*c)) ++c;
      const char *start = c;
      while (*c && !is_token_separator(*c)) ++c;
      if (c == start) break;
      const DtdEntityDeclaration *entity =
          dtd_lookup_entity_declaration(merge.from, std::string_view(start, static_cast<size_t>(c - start)));
      if (!entity || !entity->notation) continue;
      XIncludeMergeStatus status = merge_entity(merge, entity);
      if (status != XIncludeMergeStatus::kDone) return status;
    }
  }
  return XIncludeMergeStatus::kDone;
}

XIncludeMergeStatus merge_node(const Merge &merge, QuorvelNode *node) {
  int type = quorvel_node_get_type(node);
  if (type == QUORVEL_NODE_ELEMENT) return merge_attributes(merge, quorvel_node_as_element(node));
  if (type != QUORVEL_NODE_ENTITY_REF) return XIncludeMergeStatus::kDone;
  const char *name = quorvel_entity_ref_node_name(node);
  const DtdEntityDeclaration *entity = name ? dtd_lookup_entity_declaration(merge.from, name) : nullptr;
  return entity ? merge_entity(merge, entity) : XIncludeMergeStatus::kDone;
}

}  // namespace

XIncludeMergeStatus xinclude_merge_declarations(QuorvelDocument *host, const char *host_base, QuorvelDocument *from,
                                                const char *from_base, QuorvelNode *top, char *why,
                                                size_t why_size) {
  if (!from || !from->dtd || !top) return XIncludeMergeStatus::kDone;
  Merge merge{host, host_base ? host_base : "", from->dtd, from_base ? from_base : "", why, why_size};
  // Document order over the subtree of `top`, without recursion.
  QuorvelNode *node = top;
  while (node) {
    XIncludeMergeStatus status = merge_node(merge, node);
    if (status != XIncludeMergeStatus::kDone) return status;
    int type = quorvel_node_get_type(node);
    QuorvelNode *next =
        type == QUORVEL_NODE_ELEMENT || type == QUORVEL_NODE_DOCUMENT ? quorvel_node_first_child(node) : nullptr;
    // The document element's parent reads as none: the climb stops there too.
    while (!next && node && node != top) {
      next = quorvel_node_next_sibling(node);
      if (!next) node = quorvel_node_parent(node);
    }
    node = next;
  }
  return XIncludeMergeStatus::kDone;
}
