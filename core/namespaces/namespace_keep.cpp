// Declaring on a departing element the bindings its subtree takes from the
// ancestors it leaves.
#include "core/tree/namespace_keep.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/memory/pool.h"
#include "core/tree/root_registry.h"

namespace {

// The default namespace is kept as an empty prefix.
constexpr std::string_view kDefault{};

// The keeper's stacks, wholly on the heap.
template <typename T>
using HeapList = qv::GrowableArray<T, 0>;
using PrefixList = HeapList<std::string_view>;

std::string_view prefix_view(const char *prefix) { return prefix ? std::string_view(prefix) : kDefault; }

// Whether the list holds the prefix, the latest entries first.
bool lists(const PrefixList &list, std::string_view prefix) {
  for (size_t i = list.size(); i-- > 0;)
    if (list[i] == prefix) return true;
  return false;
}

}  // namespace

std::string_view attribute_scope_prefix(const QuorvelAttribute *attribute) {
  std::string_view prefix;
  if (const AttributePrefixInfo *info = attribute_prefix_info(attribute); info && info->prefix) {
    prefix = info->prefix;
  } else {
    const std::string_view name(attribute_name(attribute), attribute->name ? attribute->name_length : 0);
    const size_t colon = name.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    prefix = name.substr(0, colon);
  }
  if (prefix == "xml" || prefix == "xmlns" || prefix.size() > kAttributePrefixMax) return {};
  return prefix;
}

namespace {

// Walks the subtree and collects in `needed` the prefixes (the default one
// as empty) that are resolved outside it.
class OutsidePrefixes {
 public:
  bool collect(const QuorvelElement *top) {
    const QuorvelElement *e = top;
    for (;;) {
      if (!enter(e)) return false;
      if (const QuorvelElement *child = first_child_element(e)) {
        e = child;
        continue;
      }
      // Leave e and every ancestor that has no next element sibling.
      for (;;) {
        leave();
        if (e == top) return true;
        if (const QuorvelElement *next = next_element(e)) {
          e = next;
          break;
        }
        e = element_parent(e);
      }
    }
  }

  const PrefixList &needed() const { return needed_; }

 private:
  static const QuorvelElement *first_child_element(const QuorvelElement *e) {
    for (QuorvelNode *c = element_first_child(e); c; c = quorvel_node_get_next_sibling(c)) {
      if (c->kind == QUORVEL_NODE_ELEMENT) return reinterpret_cast<const QuorvelElement *>(c);
    }
    return nullptr;
  }
  static const QuorvelElement *next_element(const QuorvelElement *e) {
    for (QuorvelNode *c = quorvel_node_get_next_sibling(reinterpret_cast<const QuorvelNode *>(e)); c;
         c = quorvel_node_get_next_sibling(c)) {
      if (c->kind == QUORVEL_NODE_ELEMENT) return reinterpret_cast<const QuorvelElement *>(c);
    }
    return nullptr;
  }

  bool use(std::string_view prefix) {
    if (lists(declared_, prefix) || lists(needed_, prefix)) return true;
    return needed_.push(prefix);
  }

  bool enter(const QuorvelElement *e) {
    if (!marks_.push(declared_.size())) return false;
    const ElementExtension *x = element_extension_link(e);
    if (x) {
      for (const QuorvelNamespace *ns = x->namespaces; ns; ns = ns->next) {
        if (!declared_.push(prefix_view(ns->prefix))) return false;
      }
    }
    // An element holding its own URI does not resolve its prefix.
    if (!extension_own_namespace(x) && !use(prefix_view(x ? x->prefix : nullptr))) return false;
    for (const QuorvelAttribute *a = attribute_first(e); a; a = attribute_next(a)) {
      // An attribute holding its URI itself resolves nothing.
      const AttributePrefixInfo *info = attribute_prefix_info(a);
      std::string_view prefix = info && info->namespace_uri ? std::string_view() : attribute_scope_prefix(a);
      if (!prefix.empty() && !use(prefix)) return false;
    }
    return true;
  }

  void leave() {
    declared_.truncate(marks_.back());
    marks_.pop();
  }

  PrefixList declared_;  // prefixes declared by the open elements
  HeapList<size_t> marks_;  // per open element: the size of declared_ on entry
  PrefixList needed_;
};

// Appends a declaration to the element's list without touching the
// document's namespace generation: it binds what is already in force. The
// document is marked as using namespaces (and a default one, for a
// non-empty default URI), so that lookups do not take the answer "no
// namespace in this document" for granted.
bool append_declaration(QuorvelElement *element, QuorvelDocument *doc, std::string_view prefix, const char *uri) {
  ElementExtension *extension = element_extension_create(element, doc->pool, doc);
  if (!extension) return false;
  auto *ns = static_cast<QuorvelNamespace *>(quorvel_pool_alloc(doc->pool, sizeof(QuorvelNamespace)));
  if (!ns) return false;
  ns->prefix = prefix.empty() ? nullptr : quorvel_pool_strndup(doc->pool, prefix.data(), prefix.size());
  ns->uri = uri;
  ns->next = nullptr;
  if (!prefix.empty() && !ns->prefix) return false;
  QuorvelNamespace **tail = &extension->namespaces;
  while (*tail) tail = &(*tail)->next;
  *tail = ns;
  doc->namespaces_used = 1;
  if (prefix.empty() && uri && *uri) doc->default_namespace_used = 1;
  return true;
}

}  // namespace

bool namespace_keep_bindings(QuorvelElement *target, const QuorvelElement *source, QuorvelDocument *target_doc,
                             const QuorvelElement *destination) {
  if (!target || !source || !target_doc || !target_doc->pool) return true;
  // A subtree at the top of its tree, or from a document without
  // declarations, takes no binding from above: only its names without
  // prefix, in no namespace there, need the default namespace undeclared
  // where one is in force.
  const QuorvelElement *parent = element_parent(source);
  if (parent && !is_element(&parent->header)) parent = nullptr;
  // An element leaving its own tree belongs to the document it is kept in.
  const QuorvelDocument *source_doc = target == source ? target_doc : quorvel_element_get_document(source);
  if (source_doc && !source_doc->namespaces_used) parent = nullptr;
  if (!parent && (!destination || !target_doc->default_namespace_used)) return true;
  OutsidePrefixes walk;
  if (!walk.collect(source)) return false;
  const PrefixList &needed = walk.needed();
  for (size_t i = 0; i < needed.size(); ++i) {
    const std::string_view prefix = needed[i];
    // The lookup takes a terminated prefix; element prefixes have no length
    // limit, so a long one is terminated in a block of its own.
    char inline_text[kAttributePrefixMax + 1];
    char *text = prefix.size() < sizeof inline_text ? inline_text : static_cast<char *>(qv::rt_alloc(prefix.size() + 1));
    if (!text) return false;
    if (!prefix.empty()) std::memcpy(text, prefix.data(), prefix.size());
    text[prefix.size()] = '\0';
    const char *uri = parent ? quorvel_element_lookup_namespace(parent, prefix.empty() ? nullptr : text) : nullptr;
    const char *there = destination ? quorvel_element_lookup_namespace(destination, prefix.empty() ? nullptr : text)
                                    : nullptr;
    if (text != inline_text) qv::rt_free(text);
    // The place it goes to binds the prefix the same way (or, for the
    // default namespace, leaves it unbound as here).
    if (destination && std::strcmp(uri ? uri : "", there ? there : "") == 0) continue;
    if (uri && *uri) {
      const char *copy = target_doc == source_doc ? uri : quorvel_pool_strdup(target_doc->pool, uri);
      if (!copy || !append_declaration(target, target_doc, prefix, copy)) return false;
    } else if (prefix.empty() && target_doc->default_namespace_used) {
      // Without a default namespace here, the elements without prefix stay
      // in no namespace wherever they go.
      if (!append_declaration(target, target_doc, kDefault, "")) return false;
    }
  }
  return true;
}

bool namespace_keep_on_detach(QuorvelElement *element, QuorvelDocument *doc, const QuorvelElement *destination) {
  return namespace_keep_bindings(element, element, doc, destination);
}

void document_note_declaration(QuorvelDocument *doc, const char *prefix, const char *uri) {
  if (!doc) return;
  doc->namespaces_used = 1;
  if ((!prefix || !*prefix) && uri && *uri) doc->default_namespace_used = 1;
}
