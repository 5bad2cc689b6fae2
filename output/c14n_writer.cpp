// The canonical element writers, inclusive and exclusive, walking the
// subtree iteratively with a stack of open elements.
//
// Inclusive: the top element renders every namespace in scope at it (so a
// subtree stays namespace-well-formed on its own), each descendant the
// declarations it makes that change what its output ancestors rendered.
// Exclusive: an element renders the namespaces it visibly uses (its own
// prefix, or the default namespace when it has none, and the prefixes of
// its attributes) plus the InclusiveNamespaces prefixes, each only where it
// differs from what the output ancestors rendered.
//
// Over a document subset the walk covers every element and writes only what
// the subset holds: the tags of its elements, its attributes and namespace
// nodes, its leaves. Inclusive: a namespace node is written unless the
// nearest output ancestor holds one of the same prefix and URI; an element
// whose parent is left out takes the nearest xml:* attributes of its
// ancestors. Exclusive: the namespace nodes of the subset that the element
// visibly uses, each where it differs from what the output ancestors
// rendered.
#include <algorithm>
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "output/c14n.h"
#include "output/c14n_attributes.h"
#include "output/c14n_namespaces.h"
#include "output/c14n_plain_tag.h"
#include "output/c14n_plain_writer.h"
#include "output/c14n_subset.h"
#include "output/escape_blocks.h"
#include "output/serialize_names.h"
#include "core/tree/node_writers.h"
#include "output/serialize_write.h"

namespace {

constexpr std::string_view kDefaultToken = "#default";

struct OpenElement {
  QuorvelElement *element;
  size_t rendered_base;  // rendered bindings of the enclosing elements
  size_t scope_base;     // bindings in scope at the enclosing elements
  // Subset walks: where the bindings of the nearest output ancestor of the
  // element's children begin (the element's own when it is written).
  size_t output_base;
  bool written;
};

bool is_text_kind(const QuorvelNode *node) {
  return node->kind == QUORVEL_NODE_TEXT || node->kind == QUORVEL_NODE_CDATA;
}

class CanonicalWriter {
 public:
  CanonicalWriter(OutputBuffer *out, C14nMode mode, const char *const *inclusive_prefixes, bool comments,
                  const C14nSubset *subset)
      : out_(out), mode_(mode), inclusive_prefixes_(inclusive_prefixes), comments_(comments), subset_(subset) {}

  bool run(QuorvelElement *top);

 private:
  bool start_tag(QuorvelElement *element, bool top, size_t scope_base, size_t output_base, bool parent_written);
  bool write_orphans(QuorvelElement *element, size_t output_base);
  const NamespaceBinding *held_by_output_ancestor(std::string_view prefix, size_t output_base) const;
  bool keep_subset_attributes(QuorvelElement *element, bool parent_written);
  bool inherit_xml_attributes(QuorvelElement *element);
  bool subset_inclusive_declarations(QuorvelElement *element, size_t output_base);
  bool subset_exclusive_declarations(QuorvelElement *element, const QualifiedName &name);
  bool collect_needed_prefixes(const QualifiedName &name);
  bool is_inclusive_prefix(std::string_view prefix) const;
  void truncate(size_t rendered_base, size_t scope_base);
  bool in_subset(const QuorvelNode *node) const { return !subset_ || subset_->has_node(node); }
  bool write_declaration(const NamespaceBinding &binding);
  bool inclusive_declarations(QuorvelElement *element, bool top);
  bool exclusive_declarations(QuorvelElement *element, const QualifiedName &name, bool top, size_t scope_base);
  std::string_view exclusive_uri(const QuorvelElement *element, const QualifiedName &name, std::string_view prefix,
                                 size_t scope_base) const;
  bool render(const NamespaceBinding &binding);
  void write_leaf(QuorvelNode *node);
  void end_tag(QuorvelElement *element);

  OutputBuffer *out_;
  C14nMode mode_;
  const char *const *inclusive_prefixes_;
  bool comments_;
  const C14nSubset *subset_;
  RenderedNamespaces rendered_;
  // Inclusive subset walks: the namespace nodes of the output elements
  // open along the walk.
  NamespaceScope held_;
  // Exclusive mode: every binding in scope (declared or rendered), kept
  // along the walk so that no lookup climbs the ancestors.
  NamespaceScope in_scope_;
  ScratchArray<OpenElement> open_;
  ScratchArray<NamespaceBinding> bindings_;
  ScratchArray<std::string_view> needed_;
  ScratchArray<CanonicalAttribute> attributes_;
  ScratchArray<CanonicalAttribute> inherited_;
};

bool CanonicalWriter::render(const NamespaceBinding &binding) {
  return write_declaration(binding) && rendered_.push(binding);
}

bool CanonicalWriter::write_declaration(const NamespaceBinding &binding) {
  if (!out_room_escaped(out_, binding.uri.size(), kAttributeEscapeFactor, binding.prefix.size() + 10)) return false;
  char *w = put_bytes(out_end(out_), " xmlns", 6);
  if (!binding.prefix.empty()) {
    *w++ = ':';
    w = put_bytes(w, binding.prefix.data(), binding.prefix.size());
  }
  w = put_bytes(w, "=\"", 2);
  w = escape_canonical_attribute(w, binding.uri.data(), binding.uri.size());
  *w++ = '"';
  out_commit(out_, w);
  return true;
}

bool CanonicalWriter::inclusive_declarations(QuorvelElement *element, bool top) {
  if (!(top ? collect_in_scope(element, &bindings_) : collect_declarations(element, &bindings_))) return false;
  // The element's own namespace (held without a declaration of its prefix,
  // or no namespace under a default one rendered above) is a namespace of
  // the element all the same.
  const QualifiedName name = canonical_name(element);
  bool declared = false;
  for (const NamespaceBinding &binding : bindings_) declared = declared || binding.prefix == name.prefix;
  const char *own = extension_own_namespace(element_extension_link(element));
  const NamespaceBinding *rendered = rendered_.find(name.prefix);
  const std::string_view in_force = rendered ? rendered->uri : std::string_view();
  // Names without a URI of their own take theirs from the declarations,
  // which are rendered; only an undeclared default needs looking up.
  if (!declared && ((own && own[0]) || (name.prefix.empty() && !in_force.empty()))) {
    const char *uri = own && own[0] ? own : element_namespace_uncached(element);
    const std::string_view wanted = uri ? uri : "";
    if ((!wanted.empty() || name.prefix.empty()) && wanted != in_force) {
      if (!bindings_.push(NamespaceBinding{name.prefix, wanted, bindings_.size()})) return false;
      std::sort(bindings_.begin(), bindings_.end(),
                [](const NamespaceBinding &a, const NamespaceBinding &b) { return a.prefix < b.prefix; });
    }
  }
  if (!rendered_.reserve(bindings_.size())) return false;
  for (const NamespaceBinding &binding : bindings_) {
    if (is_xml_binding(binding) || rendered_.already_rendered(binding)) continue;
    if (!render(binding)) return false;
  }
  return true;
}

// Nearest binding of the prefix among scope[from, to); NULL when none.
// A prefix (not the default namespace) is bound only to a non-empty URI.
const NamespaceBinding *nearest_binding(const NamespaceScope &scope, size_t from, size_t to,
                                        std::string_view prefix) {
  for (size_t i = scope.newest(prefix); i != NamespaceScope::kNone && i >= from; i = scope.older(i)) {
    const NamespaceBinding &b = scope[i];
    if (i < to && (prefix.empty() || !b.uri.empty())) return &b;
  }
  return nullptr;
}

// The element's own declarations give the URI, then its own namespace
// when the prefix is its own, then the enclosing scope.
std::string_view CanonicalWriter::exclusive_uri(const QuorvelElement *element, const QualifiedName &name,
                                                std::string_view prefix, size_t scope_base) const {
  if (const NamespaceBinding *own = nearest_binding(in_scope_, scope_base, in_scope_.size(), prefix)) return own->uri;
  if (prefix == name.prefix) {
    const ElementExtension *extension = element_extension_link(element);
    const char *own = extension_own_namespace(extension);
    if (own && own[0]) return own;
  }
  const NamespaceBinding *outer = nearest_binding(in_scope_, 0, scope_base, prefix);
  return outer ? outer->uri : std::string_view();
}

bool CanonicalWriter::exclusive_declarations(QuorvelElement *element, const QualifiedName &name, bool top,
                                             size_t scope_base) {
  // The element's declarations join the scope first (the top element's
  // whole scope).
  if (!(top ? collect_in_scope(element, &bindings_) : collect_declarations(element, &bindings_)))
    return false;
  if (!in_scope_.reserve(bindings_.size())) return false;
  for (size_t i = bindings_.size(); i-- > 0;) {
    if (!in_scope_.push(bindings_[i])) return false;
  }

  if (!collect_needed_prefixes(name)) return false;
  for (const std::string_view &prefix : needed_) {
    const NamespaceBinding binding{prefix, exclusive_uri(element, name, prefix, scope_base)};
    if (!prefix.empty() && binding.uri.empty()) continue;  // an unbound prefix declares nothing
    if (rendered_.already_rendered(binding)) continue;
    if (!render(binding) || !in_scope_.push(binding)) return false;
  }
  return true;
}

// Whether the InclusiveNamespaces list names the prefix ("#default" for the
// default namespace, "").
bool CanonicalWriter::is_inclusive_prefix(std::string_view prefix) const {
  for (const char *const *p = inclusive_prefixes_; p && *p; ++p) {
    if (prefix.empty() ? *p == kDefaultToken : (*p != kDefaultToken && prefix == *p)) return true;
  }
  return false;
}

// Prefixes visibly used (the element's, its attributes'), then the
// inclusive ones, sorted, each once; "" is the default namespace.
bool CanonicalWriter::collect_needed_prefixes(const QualifiedName &name) {
  needed_.clear();
  if (!needed_.push(name.prefix)) return false;
  for (const CanonicalAttribute &attribute : attributes_) {
    const size_t colon = attribute.name.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    const std::string_view prefix = attribute.name.substr(0, colon);
    if (prefix != "xml" && !needed_.push(prefix)) return false;
  }
  for (const char *const *p = inclusive_prefixes_; p && *p; ++p) {
    const std::string_view prefix = *p == kDefaultToken ? std::string_view() : std::string_view(*p);
    if ((prefix.empty() && *p != kDefaultToken) || prefix == "xml") continue;
    if (!needed_.push(prefix)) return false;
  }
  std::sort(needed_.begin(), needed_.end());
  needed_.truncate(static_cast<size_t>(std::unique(needed_.begin(), needed_.end()) - needed_.begin()));
  return true;
}

// Drops the attributes the subset leaves out; an element whose parent is
// not written takes the xml:* attributes of its ancestors (inclusive mode).
bool CanonicalWriter::keep_subset_attributes(QuorvelElement *element, bool parent_written) {
  size_t kept = 0;
  for (const CanonicalAttribute &attribute : attributes_) {
    if (subset_->has_attribute(element, attribute.name)) attributes_[kept++] = attribute;
  }
  attributes_.truncate(kept);
  return mode_ != C14nMode::kInclusive || parent_written || inherit_xml_attributes(element);
}

// Adds, for each xml:* name the element does not carry itself, the nearest
// ancestor's attribute of that name, in canonical order (attributes of the
// XML namespace sort among the others by its URI).
bool CanonicalWriter::inherit_xml_attributes(QuorvelElement *element) {
  const size_t own = attributes_.size();
  for (QuorvelElement *e = element_parent(element); e && is_element(&e->header); e = element_parent(e)) {
    if (!collect_canonical_attributes(e, &inherited_)) return false;
    for (const CanonicalAttribute &candidate : inherited_) {
      if (candidate.uri != kXmlNamespaceUri) continue;
      // The element's own attribute of the name, in the subset or not,
      // hides the ancestors'.
      bool present = attribute_find_full_name(element, candidate.name.data(), candidate.name.size()) != nullptr;
      for (const CanonicalAttribute &a : attributes_) present = present || a.name == candidate.name;
      if (!present && !attributes_.push(candidate)) return false;
    }
  }
  if (attributes_.size() != own) std::sort(attributes_.begin(), attributes_.end(), canonical_attribute_before);
  return true;
}

// The namespace node of the prefix the nearest output ancestor holds (its
// nodes start at output_base), or NULL.
const NamespaceBinding *CanonicalWriter::held_by_output_ancestor(std::string_view prefix, size_t output_base) const {
  const size_t i = held_.newest(prefix);
  return i != NamespaceScope::kNone && i >= output_base ? &held_[i] : nullptr;
}

bool CanonicalWriter::subset_inclusive_declarations(QuorvelElement *element, size_t output_base) {
  const C14nNamespaceNode *begin = subset_->namespaces_begin(element);
  const C14nNamespaceNode *end = subset_->namespaces_end(element);
  const bool own_default = begin != end && begin->prefix.empty() && !begin->uri.empty();
  if (!own_default) {
    const NamespaceBinding *outer = held_by_output_ancestor({}, output_base);
    if (outer && !outer->uri.empty() && !write_declaration(NamespaceBinding{{}, {}})) return false;
  }
  if (!held_.reserve(static_cast<size_t>(end - begin))) return false;
  for (const C14nNamespaceNode *n = begin; n != end; ++n) {
    const NamespaceBinding binding{n->prefix, n->uri};
    if (is_xml_binding(binding) || (binding.prefix.empty() && binding.uri.empty())) continue;
    const NamespaceBinding *outer = held_by_output_ancestor(binding.prefix, output_base);
    if (!(outer && outer->uri == binding.uri) && !write_declaration(binding)) return false;
  }
  for (const C14nNamespaceNode *n = begin; n != end; ++n) {
    if (!held_.push(NamespaceBinding{n->prefix, n->uri})) return false;
  }
  return true;
}

bool CanonicalWriter::subset_exclusive_declarations(QuorvelElement *element, const QualifiedName &name) {
  if (!collect_needed_prefixes(name)) return false;
  for (const std::string_view &prefix : needed_) {
    const C14nNamespaceNode *node = subset_->find_namespace(element, prefix);
    // Without its namespace node only the default namespace renders
    // something: xmlns="" under an output ancestor that rendered one.
    if (!node && !prefix.empty()) continue;
    const NamespaceBinding binding{prefix, node ? node->uri : std::string_view()};
    if (rendered_.already_rendered(binding)) continue;
    if (!render(binding)) return false;
  }
  return true;
}

// An element the subset leaves out: the namespace nodes and attributes the
// subset holds of it are written all the same, as in a start tag. Inclusive:
// a namespace node is left out when the nearest output ancestor holds one
// of the same prefix and URI. Exclusive: a namespace node is rendered only
// by an element of the subset that visibly uses it, so of an element left
// out only those of the InclusiveNamespaces prefixes are written, which
// Exclusive XML Canonicalization treats as Canonical XML does, each unless
// the output ancestors rendered the same binding.
bool CanonicalWriter::write_orphans(QuorvelElement *element, size_t output_base) {
  const C14nNamespaceNode *end = subset_->namespaces_end(element);
  for (const C14nNamespaceNode *n = subset_->namespaces_begin(element); n != end; ++n) {
    const NamespaceBinding binding{n->prefix, n->uri};
    if (is_xml_binding(binding)) continue;
    if (mode_ == C14nMode::kInclusive) {
      const NamespaceBinding *outer = held_by_output_ancestor(binding.prefix, output_base);
      if (outer && outer->uri == binding.uri) continue;
    } else if (!is_inclusive_prefix(binding.prefix) || rendered_.already_rendered(binding)) {
      continue;
    }
    if (!write_declaration(binding)) return false;
  }
  if (!collect_canonical_attributes(element, &attributes_)) return false;
  for (const CanonicalAttribute &attribute : attributes_) {
    if (subset_->has_attribute(element, attribute.name) &&
        !write_canonical_attribute(out_, attribute, mode_ == C14nMode::kInclusive))
      return false;
  }
  return !out_->error;
}

bool CanonicalWriter::start_tag(QuorvelElement *element, bool top, size_t scope_base, size_t output_base,
                                bool parent_written) {
  const QualifiedName name = canonical_name(element);
  // Most elements declare nothing and are in no namespace, their few
  // attributes too, where no namespace is in scope or rendered: they
  // render no namespace, and their attributes sort by name alone.
  if (!subset_ && !top && rendered_.size() == 0 && in_scope_.size() == 0) {
    WriteCursor cursor(out_);
    if (c14n_write_plain_start_tag(cursor, element, name)) {
      cursor.commit();
      attributes_.clear();
      return !out_->error;
    }
  }
  out_open_tag(out_, name);
  if (!collect_canonical_attributes(element, &attributes_)) return false;
  if (subset_) {
    if (!keep_subset_attributes(element, parent_written)) return false;
  } else if (top && mode_ == C14nMode::kInclusive && !inherit_xml_attributes(element)) {
    // The subtree is a document subset without the top's parent: the top
    // takes the xml:* attributes of its ancestors.
    return false;
  }
  const bool exclusive = mode_ == C14nMode::kExclusive;
  const bool declared = subset_ ? (exclusive ? subset_exclusive_declarations(element, name)
                                             : subset_inclusive_declarations(element, output_base))
                                : (exclusive ? exclusive_declarations(element, name, top, scope_base)
                                             : inclusive_declarations(element, top));
  if (!declared) return false;
  for (const CanonicalAttribute &attribute : attributes_) {
    if (!write_canonical_attribute(out_, attribute, mode_ == C14nMode::kInclusive)) return false;
  }
  out_char(out_, '>');
  return !out_->error;
}

void CanonicalWriter::end_tag(QuorvelElement *element) { out_end_tag(out_, canonical_name(element)); }

void CanonicalWriter::write_leaf(QuorvelNode *node) {
  switch (node->kind) {
    case QUORVEL_NODE_TEXT:
    case QUORVEL_NODE_CDATA: {
      std::string_view text;
      if (node->kind == QUORVEL_NODE_TEXT) {
        text = text_record_view(reinterpret_cast<QuorvelTextRecord *>(node));
      } else if (const char *content = reinterpret_cast<QuorvelCdataRecord *>(node)->content) {
        text = content;
      }
      if (text.empty() || !out_room_escaped(out_, text.size(), kTextEscapeFactor, 0)) return;
      char *w = out_end(out_);
      out_commit(out_, copy_plain_block<Escape::kCanonicalText>(w, text.data(), text.size())
                           ? w + text.size()
                           : escape_canonical_text(w, text.data(), text.size()));
      return;
    }
    case QUORVEL_NODE_COMMENT: {
      const char *content = reinterpret_cast<QuorvelCommentRecord *>(node)->content;
      if (comments_ && content && content[0]) serialize_comment_internal(node, out_);
      return;
    }
    case QUORVEL_NODE_PI:
      serialize_pi_internal(node, out_);  // the buffer is never under the HTML method here
      return;
    default:
      return;  // entity references and other kinds write nothing
  }
}

bool CanonicalWriter::run(QuorvelElement *top) {
  QuorvelElement *element = top;
  size_t output_base = 0;       // where the nearest output ancestor's bindings begin
  bool parent_written = false;  // only read for elements below the top
  for (;;) {
    const size_t base = subset_ && mode_ == C14nMode::kInclusive ? held_.size() : rendered_.size();
    const size_t scope_base = in_scope_.size();
    const bool written = in_subset(&element->header);
    const bool started = written ? start_tag(element, element == top, scope_base, output_base, parent_written)
                                 : write_orphans(element, output_base);
    if (!started) return false;
    QuorvelNode *next = element_first_child(element);
    // An element whose only child is text is written whole, without
    // opening it (a subset may hold the text and not the element).
    if (next && next->kind == QUORVEL_NODE_TEXT && !subset_ && !next_sibling_of(next)) {
      write_leaf(next);
      next = nullptr;
    }
    if (next) {
      if (!open_.push(OpenElement{element, base, scope_base, written ? base : output_base, written})) return false;
    } else {
      if (written) end_tag(element);
      truncate(base, scope_base);
      if (element == top) return !out_->error;
      next = next_sibling_of(&element->header);
    }
    // The first record of the run of text and CDATA records being walked:
    // a selection sees the run as one text node.
    const QuorvelNode *text_head = nullptr;
    for (;;) {
      if (out_->error) return false;
      if (!next) {
        const OpenElement closed = open_[open_.size() - 1];
        open_.truncate(open_.size() - 1);
        if (closed.written) end_tag(closed.element);
        truncate(closed.rendered_base, closed.scope_base);
        if (closed.element == top) return !out_->error;
        next = next_sibling_of(&closed.element->header);
        text_head = nullptr;
        continue;
      }
      if (next->kind == QUORVEL_NODE_ELEMENT) {
        element = reinterpret_cast<QuorvelElement *>(next);
        const OpenElement &parent = open_[open_.size() - 1];
        output_base = parent.output_base;
        parent_written = parent.written;
        break;
      }
      text_head = is_text_kind(next) ? (text_head ? text_head : next) : nullptr;
      if (in_subset(text_head ? text_head : next)) write_leaf(next);
      next = next_sibling_of(next);
    }
  }
}

void CanonicalWriter::truncate(size_t rendered_base, size_t scope_base) {
  if (subset_ && mode_ == C14nMode::kInclusive) {
    held_.truncate(rendered_base);
  } else {
    rendered_.truncate(rendered_base);
  }
  in_scope_.truncate(scope_base);
}

}  // namespace

bool c14n_write_element(OutputBuffer *out, QuorvelElement *element, C14nMode mode,
                        const char *const *inclusive_prefixes, bool comments, const C14nSubset *subset) {
  if (!out || !element || element->header.kind != QUORVEL_NODE_ELEMENT) return false;
  if (!subset && c14n_write_plain(out, element, comments)) return !out->error;
  return c14n_write_general(out, element, mode, inclusive_prefixes, comments, subset);
}

bool c14n_write_general(OutputBuffer *out, QuorvelElement *element, C14nMode mode,
                        const char *const *inclusive_prefixes, bool comments, const C14nSubset *subset) {
  if (!out || !element || element->header.kind != QUORVEL_NODE_ELEMENT) return false;
  CanonicalWriter writer(out, mode, mode == C14nMode::kExclusive ? inclusive_prefixes : nullptr, comments, subset);
  return writer.run(element);
}
