// Schema-document reading helpers.
#include "schema/xsd/model/tree.h"

#include <cstring>

#include "schema/xsd/model/model.h"
#include "schema/xsd/model/support.h"

// Tests, looks up and walks elements of a schema document through the parser's element accessors.
// Prefix resolution climbs from an element towards the root: xsd_resolve_qname copies its results
// into caller buffers, while xsd_qname_namespace returns a pointer. The subtree searches share
// xsd_walk_next, which moves by child, sibling and parent links, so deep nesting costs no call
// stack. Its position lives in the caller's element and level variables.
bool xsd_in_xs(QuorvelElement *element) {
  const char *ns = quorvel_element_namespace(element);
  return ns && std::strcmp(ns, kXsdNamespace) == 0;
}

bool xsd_xs_or_none(QuorvelElement *element) {
  const char *ns = quorvel_element_namespace(element);
  return !ns || !*ns || std::strcmp(ns, kXsdNamespace) == 0;
}

bool xsd_is(QuorvelElement *element, const char *local) {
  return std::strcmp(xsd_local(element), local) == 0 && xsd_in_xs(element);
}

QuorvelElement *xsd_find_child(QuorvelElement *element, const char *local) {
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c))
    if (xsd_is(c, local)) return c;
  return nullptr;
}

QuorvelElement *xsd_find_child_any_ns(QuorvelElement *element, const char *local) {
  for (QuorvelElement *c = xsd_first(element); c; c = xsd_next(c))
    if (std::strcmp(xsd_local(c), local) == 0) return c;
  return nullptr;
}

namespace {

void copy_cut(char *out, size_t capacity, const char *text, size_t length) {
  // Longer text is cut silently: 300 bytes into a buffer of 256 keep 255 and the terminator. The
  // capacity must be at least 1, or the subtraction wraps.
  if (length >= capacity) length = capacity - 1;
  std::memcpy(out, text, length);
  out[length] = '\0';
}

}  // namespace

void xsd_ns_for_prefix(QuorvelElement *element, const char *prefix, char *out) {
  out[0] = '\0';
  for (QuorvelElement *e = element; e; e = quorvel_element_parent(e)) {
    size_t count = quorvel_element_namespace_count(e);
    for (size_t i = 0; i < count; ++i) {
      const char *p = quorvel_element_namespace_decl_prefix(e, i);
      bool match = prefix ? (p && std::strcmp(p, prefix) == 0) : (!p || !*p);
      if (!match) continue;
      const char *uri = quorvel_element_namespace_decl_uri(e, i);
      if (uri) copy_cut(out, kXsdNsSize, uri, std::strlen(uri));
      // The nearest matching declaration ends the climb even when its URI is empty, so xmlns=""
      // hides a default namespace declared further out.
      return;
    }
  }
}

void xsd_resolve_qname(QuorvelElement *element, const char *qname, char *ns_out, char *local_out) {
  ns_out[0] = '\0';
  local_out[0] = '\0';
  if (!qname || !*qname) return;
  const char *colon = std::strchr(qname, ':');
  if (!colon) {
    // A name without a prefix keeps its local part even when no default namespace is found; only
    // an undeclared prefix leaves both outputs empty.
    xsd_ns_for_prefix(element, nullptr, ns_out);
    copy_cut(local_out, kXsdLocalSize, qname, std::strlen(qname));
    return;
  }
  char prefix[64];
  copy_cut(prefix, sizeof prefix, qname, static_cast<size_t>(colon - qname));
  xsd_ns_for_prefix(element, prefix, ns_out);
  // The two reserved prefixes are tried only after the declarations in scope gave nothing.
  if (!ns_out[0]) {
    const char *bound = std::strcmp(prefix, "xml") == 0     ? kXmlNamespace
                        : std::strcmp(prefix, "xmlns") == 0 ? kXmlnsNamespace
                                                            : nullptr;
    if (!bound) return;
    copy_cut(ns_out, kXsdNsSize, bound, std::strlen(bound));
  }
  copy_cut(local_out, kXsdLocalSize, colon + 1, std::strlen(colon + 1));
}

// The name must not be null, as it is searched at once. A prefix of 256 bytes or more is not
// looked up and yields "".
const char *xsd_qname_namespace(QuorvelElement *element, const char *qname) {
  const char *colon = std::strchr(qname, ':');
  char prefix[256];
  const char *ns = nullptr;
  if (!colon) {
    ns = quorvel_element_namespace_for_prefix(element, nullptr);
  } else if (static_cast<size_t>(colon - qname) < sizeof prefix) {
    std::memcpy(prefix, qname, static_cast<size_t>(colon - qname));
    prefix[colon - qname] = '\0';
    ns = quorvel_element_namespace_for_prefix(element, prefix);
    if (!ns && std::strcmp(prefix, "xml") == 0) ns = kXmlNamespace;
  }
  return ns ? ns : "";
}

char *xsd_type_attribute_namespace(QuorvelXsd *xsd, QuorvelElement *element, const char *qname) {
  const char *ns = xsd_qname_namespace(element, qname);
  if (std::strcmp(ns, kXsdNamespace) == 0) return nullptr;
  if (!*ns && xsd->target_namespace && *xsd->target_namespace) return nullptr;
  return xsd_strdup(xsd, ns);
}

bool xsd_mixed_flag(QuorvelElement *element) {
  const char *mixed = xsd_attr(element, "mixed");
  return xsd_eq(mixed, "true") || xsd_eq(mixed, "1");
}

QuorvelElement *xsd_walk_next(QuorvelElement *element, QuorvelElement *top, bool descend, int *level) {
  if (descend) {
    if (QuorvelElement *child = xsd_first(element)) {
      ++*level;
      return child;
    }
  }
  // Climbs until an ancestor below top has a next sibling. If top holds a and c, and a holds b,
  // the step from b (level 1) climbs to a (level 0) and returns c. After c the climb reaches top,
  // which ends the walk before top's own siblings are tried.
  while (element && element != top) {
    if (QuorvelElement *next = xsd_next(element)) return next;
    element = quorvel_element_parent(element);
    --*level;
  }
  return nullptr;
}

QuorvelElement *xsd_find_any_attribute(QuorvelElement *element) {
  int level = 0;
  QuorvelElement *e = xsd_first(element);
  while (e) {
    bool xs = xsd_in_xs(e);
    if (xs && std::strcmp(xsd_local(e), "anyAttribute") == 0) return e;
    // Passing xs as the descend flag skips the content of foreign elements, such as markup inside
    // documentation, but still visits their siblings.
    e = xsd_walk_next(e, element, xs, &level);
  }
  return nullptr;
}

int xsd_tree_depth(QuorvelElement *root) {
  int level = 0, deepest = 0;
  // Levels start at 0 for root's children, hence the added 1: a child with one child of its own
  // gives depth 2.
  for (QuorvelElement *e = xsd_first(root); e; e = xsd_walk_next(e, root, true, &level))
    if (level + 1 > deepest) deepest = level + 1;
  return deepest;
}

bool xsd_composes_others(QuorvelElement *root) {
  // Only direct children of the root are examined, so the answer needs no walk of the whole tree.
  for (QuorvelElement *c = xsd_first(root); c; c = xsd_next(c)) {
    if (!xsd_in_xs(c)) continue;
    const char *local = xsd_local(c);
    if (std::strcmp(local, "include") == 0 || std::strcmp(local, "import") == 0 ||
        std::strcmp(local, "redefine") == 0 || std::strcmp(local, "override") == 0)
      return true;
  }
  return false;
}
