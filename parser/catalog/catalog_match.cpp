// One catalog file's entries matched against a lookup, with the precedence
// of OASIS XML Catalogs 1.1 §7: an exact entry, then the longest rewrite
// prefix, then the longest suffix, then delegation; for an external
// identifier the system identifier's entries come before the public
// identifier's. Relative targets resolve against the entry's base (the
// catalog file, changed by xml:base).
#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "parser/catalog/catalog_match.h"
#include "parser/catalog/local_uri.h"
#include "quorvel.h"

namespace qv {

namespace {

constexpr std::string_view kCatalogNamespace = "urn:oasis:names:tc:entity:xmlns:xml:catalog";

const char *attr(QuorvelElement *e, const char *name) { return quorvel_element_attribute(e, name); }

bool starts_with(std::string_view text, std::string_view start) {
  return !start.empty() && text.substr(0, start.size()) == start;
}

bool ends_with(std::string_view text, std::string_view end) {
  return !end.empty() && text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// The best candidate of one kind so far: the longest start (or suffix)
// string wins, the first of equal length stays.
struct Candidate {
  size_t length = 0;
  QuorvelElement *entry = nullptr;
  const char *target = nullptr;
  void offer(size_t match_length, QuorvelElement *e, const char *t) {
    if (t != nullptr && match_length > length) *this = {match_length, e, t};
  }
};

struct Delegate {
  size_t length;
  QuorvelElement *entry;
  const char *catalog;
};

// Matches gathered over the entries of one file.
struct Matches {
  QuorvelElement *exact = nullptr;
  const char *exact_target = nullptr;
  Candidate rewrite;  // target: the rewrite prefix
  Candidate suffix;
  Delegate delegates[CatalogOutcome::kMaxListed];
  int delegate_count = 0;
  QuorvelElement *public_exact = nullptr;
  const char *public_target = nullptr;
  Delegate public_delegates[CatalogOutcome::kMaxListed];
  int public_delegate_count = 0;
  QuorvelElement *next[CatalogOutcome::kMaxListed];
  int next_count = 0;
};

// Keeps the delegates sorted by falling start-string length.
void add_delegate(Delegate *list, int *count, Delegate d) {
  if (d.catalog == nullptr) return;
  int i = *count;
  if (i == CatalogOutcome::kMaxListed) {
    if (list[i - 1].length >= d.length) return;  // the shortest is dropped
    --i;
  } else {
    ++*count;
  }
  while (i > 0 && list[i - 1].length < d.length) {
    list[i] = list[i - 1];
    --i;
  }
  list[i] = d;
}

// Whether public entries apply to an entry: a lookup without a system
// identifier takes them always, otherwise only under prefer="public"
// (the default), found on the entry's group or the catalog.
bool prefers_public(QuorvelElement *e, const CatalogQuery &q) {
  if (q.system_id == nullptr) return true;
  for (QuorvelElement *p = e; p != nullptr; p = quorvel_element_parent(p))
    if (const char *prefer = attr(p, "prefer")) return std::strcmp(prefer, "system") != 0;
  return true;
}

// Public identifiers compare with white space normalised (§6.2).
bool same_public_id(const char *entry, const char *wanted) {
  std::string_view w(wanted);
  size_t i = 0;
  const char *p = entry;
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (blank(*p)) ++p;
  while (*p) {
    if (blank(*p)) {
      while (blank(*p)) ++p;
      if (!*p) break;
      if (i >= w.size() || w[i++] != ' ') return false;
      continue;
    }
    if (i >= w.size() || w[i++] != *p++) return false;
  }
  return i == w.size();
}

void visit_uri_entry(std::string_view name, QuorvelElement *e, const CatalogQuery &q, Matches &m) {
  std::string_view uri(q.uri);
  if (name == "uri") {
    const char *n = attr(e, "name");
    if (!m.exact && n && uri == n) m.exact = e, m.exact_target = attr(e, "uri");
  } else if (name == "rewriteURI") {
    const char *start = attr(e, "uriStartString");
    if (start && starts_with(uri, start)) m.rewrite.offer(std::strlen(start), e, attr(e, "rewritePrefix"));
  } else if (name == "uriSuffix") {
    const char *suffix = attr(e, "uriSuffix");
    if (suffix && ends_with(uri, suffix)) m.suffix.offer(std::strlen(suffix), e, attr(e, "uri"));
  } else if (name == "delegateURI") {
    const char *start = attr(e, "uriStartString");
    if (start && starts_with(uri, start))
      add_delegate(m.delegates, &m.delegate_count, {std::strlen(start), e, attr(e, "catalog")});
  }
}

void visit_external_entry(std::string_view name, QuorvelElement *e, const CatalogQuery &q, Matches &m) {
  if (q.system_id != nullptr) {
    std::string_view system(q.system_id);
    if (name == "system") {
      const char *id = attr(e, "systemId");
      if (!m.exact && id && system == id) m.exact = e, m.exact_target = attr(e, "uri");
    } else if (name == "rewriteSystem") {
      const char *start = attr(e, "systemIdStartString");
      if (start && starts_with(system, start)) m.rewrite.offer(std::strlen(start), e, attr(e, "rewritePrefix"));
    } else if (name == "systemSuffix") {
      const char *suffix = attr(e, "systemIdSuffix");
      if (suffix && ends_with(system, suffix)) m.suffix.offer(std::strlen(suffix), e, attr(e, "uri"));
    } else if (name == "delegateSystem") {
      const char *start = attr(e, "systemIdStartString");
      if (start && starts_with(system, start))
        add_delegate(m.delegates, &m.delegate_count, {std::strlen(start), e, attr(e, "catalog")});
    }
  }
  if (q.public_id != nullptr && prefers_public(e, q)) {
    if (name == "public") {
      const char *id = attr(e, "publicId");
      if (!m.public_exact && id && same_public_id(id, q.public_id)) m.public_exact = e, m.public_target = attr(e, "uri");
    } else if (name == "delegatePublic") {
      const char *start = attr(e, "publicIdStartString");
      if (start && starts_with(q.public_id, start))
        add_delegate(m.public_delegates, &m.public_delegate_count, {std::strlen(start), e, attr(e, "catalog")});
    }
  }
}

// The local name of an element in the catalog namespace, else "".
std::string_view catalog_name(QuorvelElement *e) {
  const char *local = nullptr, *prefix = nullptr, *ns = nullptr;
  quorvel_element_expanded_name(e, &local, &prefix, &ns);
  if (local == nullptr || ns == nullptr || kCatalogNamespace != ns) return {};
  return local;
}

bool is_catalog_element(QuorvelElement *e, std::string_view name) { return catalog_name(e) == name; }

void visit_entry(QuorvelElement *e, const CatalogQuery &q, Matches &m) {
  std::string_view name = catalog_name(e);
  if (name.empty()) return;
  if (name == "nextCatalog") {
    if (m.next_count < CatalogOutcome::kMaxListed && attr(e, "catalog")) m.next[m.next_count++] = e;
    return;
  }
  if (q.uri_mode)
    visit_uri_entry(name, e, q, m);
  else
    visit_external_entry(name, e, q, m);
}

// The base of an entry: the catalog's URI changed by the xml:base of the
// catalog element, of the group and of the entry, from the top down.
bool entry_base(QuorvelElement *e, const char *catalog_uri, char *out) {
  const char *bases[3];
  int n = 0;
  for (QuorvelElement *p = e; p != nullptr && n < 3; p = quorvel_element_parent(p))
    if (const char *b = attr(p, "xml:base")) bases[n++] = b;
  if (!xinclude_merge_uri(nullptr, catalog_uri, out)) return false;
  char merged[kXIncludeUriSize];
  while (n > 0) {
    if (!xinclude_merge_uri(out, bases[--n], merged)) return false;
    std::memcpy(out, merged, std::strlen(merged) + 1);
  }
  return true;
}

// `target` resolved against the entry's base, followed by `tail`.
bool resolve_target(QuorvelElement *e, const char *catalog_uri, const char *target, std::string_view tail,
                    char *out) {
  char base[kXIncludeUriSize];
  if (!entry_base(e, catalog_uri, base) || !xinclude_merge_uri(base, target, out)) return false;
  size_t length = std::strlen(out);
  if (length + tail.size() >= kXIncludeUriSize) return false;
  if (!tail.empty()) std::memcpy(out + length, tail.data(), tail.size());
  out[length + tail.size()] = '\0';
  return true;
}

void fill_outcome(const Matches &m, const char *catalog_uri, const CatalogQuery &q, CatalogOutcome *out) {
  const char *subject = q.uri_mode ? q.uri : q.system_id;
  if (m.exact && m.exact_target) {
    out->found = resolve_target(m.exact, catalog_uri, m.exact_target, {}, out->result);
  } else if (m.rewrite.entry) {
    std::string_view rest = std::string_view(subject).substr(m.rewrite.length);
    out->found = resolve_target(m.rewrite.entry, catalog_uri, m.rewrite.target, rest, out->result);
  } else if (m.suffix.entry) {
    out->found = resolve_target(m.suffix.entry, catalog_uri, m.suffix.target, {}, out->result);
  }
  if (out->found) return;
  const Delegate *delegates = m.delegates;
  int delegate_count = m.delegate_count;
  if (delegate_count == 0 && m.public_exact && m.public_target) {
    out->found = resolve_target(m.public_exact, catalog_uri, m.public_target, {}, out->result);
    if (out->found) return;
  }
  if (delegate_count == 0) {
    delegates = m.public_delegates;
    delegate_count = m.public_delegate_count;
    out->delegate_public = true;
  }
  for (int i = 0; i < delegate_count; ++i)
    if (resolve_target(delegates[i].entry, catalog_uri, delegates[i].catalog, {}, out->delegates[out->delegate_count]))
      ++out->delegate_count;
  if (out->delegate_count > 0) return;
  for (int i = 0; i < m.next_count; ++i)
    if (resolve_target(m.next[i], catalog_uri, attr(m.next[i], "catalog"), {}, out->next[out->next_count]))
      ++out->next_count;
}

}  // namespace

void catalog_match_file(const char *catalog_uri, const CatalogQuery &query, CatalogOutcome *outcome) {
  if (!is_local_uri(catalog_uri)) return;  // never the network
  size_t length = 0;
  char *text = quorvel_load_file(local_path_of_uri(catalog_uri), &length);
  if (text == nullptr) return;
  QuorvelDocument *doc = quorvel_parse_string(text, length, nullptr);
  rt_free(text);
  if (doc == nullptr) return;
  Matches matches;
  QuorvelElement *root = quorvel_document_root(doc);
  if (root != nullptr && !is_catalog_element(root, "catalog")) root = nullptr;
  for (QuorvelElement *e = root ? quorvel_element_first_child_any(root) : nullptr; e != nullptr;
       e = quorvel_element_next_sibling_any(e)) {
    if (is_catalog_element(e, "group")) {
      for (QuorvelElement *g = quorvel_element_first_child_any(e); g != nullptr; g = quorvel_element_next_sibling_any(g))
        visit_entry(g, query, matches);
    } else {
      visit_entry(e, query, matches);
    }
  }
  fill_outcome(matches, catalog_uri, query, outcome);
  quorvel_document_free(doc);
}

}  // namespace qv
