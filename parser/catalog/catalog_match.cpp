// One catalog file's entries matched against a lookup, with the precedence
// of OASIS XML Catalogs 1.1 §7: an exact entry, then the longest rewrite
// prefix, then the longest suffix, then delegation; for an external
// identifier the system identifier's entries come before the public
// identifier's. Relative targets resolve against the entry's base (the
// catalog file, changed by xml:base).
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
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

// The matches of one subject (the URI or system identifier, or the public
// identifier) gathered over the entries of one file.
struct SubjectMatches {
  QuorvelElement *exact = nullptr;
  const char *exact_target = nullptr;
  Candidate rewrite;  // target: the rewrite prefix
  Candidate suffix;
  Delegate delegates[CatalogOutcome::kMaxListed];
  int delegate_count = 0;
};

// Matches gathered over the entries of one file.
struct Matches {
  SubjectMatches primary;  // the URI, or the system identifier
  SubjectMatches public_id;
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

enum class Subject { kUri, kSystem, kPublic };
enum class MatchKind { kExact, kRewrite, kSuffix, kDelegate };

// One kind of catalog entry: its element, what it matches, how, the
// attribute holding the key and the one holding the target.
struct EntryKind {
  std::string_view element;
  Subject subject;
  MatchKind match;
  const char *key;
  const char *target;
};

constexpr EntryKind kEntryKinds[] = {
    {"uri", Subject::kUri, MatchKind::kExact, "name", "uri"},
    {"rewriteURI", Subject::kUri, MatchKind::kRewrite, "uriStartString", "rewritePrefix"},
    {"uriSuffix", Subject::kUri, MatchKind::kSuffix, "uriSuffix", "uri"},
    {"delegateURI", Subject::kUri, MatchKind::kDelegate, "uriStartString", "catalog"},
    {"system", Subject::kSystem, MatchKind::kExact, "systemId", "uri"},
    {"rewriteSystem", Subject::kSystem, MatchKind::kRewrite, "systemIdStartString", "rewritePrefix"},
    {"systemSuffix", Subject::kSystem, MatchKind::kSuffix, "systemIdSuffix", "uri"},
    {"delegateSystem", Subject::kSystem, MatchKind::kDelegate, "systemIdStartString", "catalog"},
    {"public", Subject::kPublic, MatchKind::kExact, "publicId", "uri"},
    {"delegatePublic", Subject::kPublic, MatchKind::kDelegate, "publicIdStartString", "catalog"},
};

// The string an entry of `kind` is matched against, or NULL when the
// lookup has none (or public entries do not apply to this entry).
const char *subject_of(const EntryKind &kind, QuorvelElement *e, const CatalogQuery &q) {
  switch (kind.subject) {
    case Subject::kUri: return q.uri_mode ? q.uri : nullptr;
    case Subject::kSystem: return q.uri_mode ? nullptr : q.system_id;
    case Subject::kPublic: return !q.uri_mode && q.public_id != nullptr && prefers_public(e, q) ? q.public_id : nullptr;
  }
  return nullptr;
}

void visit_matching_entry(const EntryKind &kind, QuorvelElement *e, const CatalogQuery &q, Matches &m) {
  const char *subject = subject_of(kind, e, q);
  const char *key = attr(e, kind.key);
  if (subject == nullptr || key == nullptr) return;
  SubjectMatches &s = kind.subject == Subject::kPublic ? m.public_id : m.primary;
  switch (kind.match) {
    case MatchKind::kExact: {
      bool same = kind.subject == Subject::kPublic ? same_public_id(key, subject) : std::string_view(subject) == key;
      if (!s.exact && same) s.exact = e, s.exact_target = attr(e, kind.target);
      break;
    }
    case MatchKind::kRewrite:
      if (starts_with(subject, key)) s.rewrite.offer(std::strlen(key), e, attr(e, kind.target));
      break;
    case MatchKind::kSuffix:
      if (ends_with(subject, key)) s.suffix.offer(std::strlen(key), e, attr(e, kind.target));
      break;
    case MatchKind::kDelegate:
      if (starts_with(subject, key))
        add_delegate(s.delegates, &s.delegate_count, {std::strlen(key), e, attr(e, kind.target)});
      break;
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
  for (const EntryKind &kind : kEntryKinds)
    if (kind.element == name) visit_matching_entry(kind, e, q, m);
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
  const SubjectMatches &p = m.primary;
  if (p.exact && p.exact_target) {
    out->found = resolve_target(p.exact, catalog_uri, p.exact_target, {}, out->result);
  } else if (p.rewrite.entry) {
    std::string_view rest = std::string_view(subject).substr(p.rewrite.length);
    out->found = resolve_target(p.rewrite.entry, catalog_uri, p.rewrite.target, rest, out->result);
  } else if (p.suffix.entry) {
    out->found = resolve_target(p.suffix.entry, catalog_uri, p.suffix.target, {}, out->result);
  }
  if (out->found) return;
  const Delegate *delegates = p.delegates;
  int delegate_count = p.delegate_count;
  if (delegate_count == 0 && m.public_id.exact && m.public_id.exact_target) {
    out->found = resolve_target(m.public_id.exact, catalog_uri, m.public_id.exact_target, {}, out->result);
    if (out->found) return;
  }
  if (delegate_count == 0) {
    delegates = m.public_id.delegates;
    delegate_count = m.public_id.delegate_count;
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
  char *text = load_local_file(catalog_uri, &length);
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
