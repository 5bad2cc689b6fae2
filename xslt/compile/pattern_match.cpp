// Deciding whether a node matches a pattern: the root-element and step
// shortcuts where they apply, else the expression evaluated from the node
// and each of its ancestors.
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"
#include "core/records/node_records.h"
#include "core/tree/root_registry.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/entry/compiled.h"
#include "xpath/values/conversions.h"
#include "xpath/eval/document_children.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"
#include "xslt/compile/xslt_compile.h"

namespace {

int kind_of(QuorvelNode *node) { return static_cast<int>(node->kind); }

// The parent of a node in the matcher's sense: an attribute's or a
// namespace node's owner element, else the tree parent (a document node
// for the root element when the tree links it, else NULL).
QuorvelNode *parent_of(QuorvelNode *node) {
  if (kind_of(node) == QUORVEL_NODE_ATTRIBUTE) {
    QuorvelElement *owner = as_attribute_node(node)->owner;
    return owner ? quorvel_element_as_node(owner) : nullptr;
  }
  if (kind_of(node) == QUORVEL_NODE_NAMESPACE) {
    QuorvelElement *owner = as_namespace_node(node)->owner;
    return owner ? quorvel_element_as_node(owner) : nullptr;
  }
  if (xpath_is_pseudo_node(node) || kind_of(node) == QUORVEL_NODE_DOCUMENT) return nullptr;
  return quorvel_node_parent(node);
}

// Whether a node parent_of finds no parent for is a parentless element,
// text, comment or processing instruction (the top of a tree without
// document node), not a child of a document node: it is the only node of
// its child-or-top axis, so at position 1 of 1 (XSLT 3.0 §5.5.3).
bool alone_at_top(QuorvelNode *node) {
  return kind_of(node) != QUORVEL_NODE_DOCUMENT && !xpath_is_pseudo_node(node) && !xpath_top_level_document(node);
}

// An attribute or namespace node without owner element: a tree of its own.
bool ownerless_pseudo(QuorvelNode *node) {
  return (kind_of(node) == QUORVEL_NODE_ATTRIBUTE || kind_of(node) == QUORVEL_NODE_NAMESPACE) && !parent_of(node);
}

}  // namespace

QuorvelDocument *xslt_node_document(QuorvelNode *node, QuorvelDocument *fallback) {
  if (!node) return fallback;
  QuorvelNode *top = node;
  if (kind_of(top) == QUORVEL_NODE_NAMESPACE && as_namespace_node(top)->owner)
    top = quorvel_element_as_node(as_namespace_node(top)->owner);
  for (QuorvelNode *up = parent_of(top); up; up = parent_of(up)) top = up;
  if (kind_of(top) == QUORVEL_NODE_DOCUMENT) {
    QuorvelDocument *doc = reinterpret_cast<QuorvelDocumentNodeRecord *>(top)->document;
    return doc ? doc : fallback;
  }
  if (kind_of(top) == QUORVEL_NODE_ELEMENT) {
    auto *element = reinterpret_cast<QuorvelElement *>(top);
    if (fallback && quorvel_document_root(fallback) == element) return fallback;
  }
  // A parentless element, text, comment or processing instruction belongs
  // to the document that holds it.
  QuorvelDocument *doc = xpath_is_pseudo_node(top) ? nullptr : node_public_document(top);
  return doc ? doc : fallback;
}

namespace {

bool is_slash_only(const XsltMatchPattern *pattern) {
  if (pattern->shape_read) return pattern->slash_only != 0;
  const char *text = pattern->expression ? quorvel_xpath_compiled_text(pattern->expression) : nullptr;
  if (!text) return false;
  while (*text == ' ' || *text == '\t' || *text == '\n' || *text == '\r') ++text;
  if (*text != '/') return false;
  for (++text; *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// An unprefixed name test names an element in no namespace, in every form
// of the matcher alike.
bool element_name_is(QuorvelElement *element, const char *name) {
  const char *stored = quorvel_element_get_name(element);
  if (!stored || std::strcmp(stored, name) != 0) return false;
  const char *uri = quorvel_element_get_namespace_uri(element);
  return !uri || !*uri;
}

QuorvelXPathResult *evaluate(const QuorvelXPathCompiled *expression, QuorvelDocument *doc, QuorvelNode *context,
                             QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data) {
  if (eval) return eval(eval_data, expression, doc, context);
  return quorvel_xpath_compiled_eval_ctx(expression, doc, context, ns, nullptr, 1, 1);
}

// The document of the node being matched, found on first need: most
// patterns are decided by their steps alone, and finding the document
// climbs to the top of the node's tree.
class NodeDocument {
 public:
  NodeDocument(QuorvelNode *node, QuorvelDocument *known, QuorvelDocument *fallback)
      : node_(node), document_(known), fallback_(fallback) {}
  QuorvelDocument *get() {
    if (!document_) document_ = xslt_node_document(node_, fallback_);
    return document_;
  }
  QuorvelDocument *found() const { return document_; }

 private:
  QuorvelNode *node_;
  QuorvelDocument *document_;
  QuorvelDocument *fallback_;
};

enum class StepVerdict { kMatch, kNoMatch, kUseExpression };

// One step's test on one node. A prefixed element test compares the
// namespace the stylesheet binds to the prefix; where it binds none, the
// expression decides (it then compares the prefix as written). The local
// name is compared first: it turns most nodes away without finding their
// namespace.
StepVerdict step_verdict(const XsltPatternStep *step, QuorvelNode *node, QuorvelXPathNamespaceSet *ns) {
  if (!step->prefix) return step_node_matches(step, node) ? StepVerdict::kMatch : StepVerdict::kNoMatch;
  if (kind_of(node) != (step->is_attribute ? QUORVEL_NODE_ATTRIBUTE : QUORVEL_NODE_ELEMENT))
    return StepVerdict::kNoMatch;
  const char *local;
  const char *attribute_uri = nullptr;
  if (step->is_attribute) {
    // An attribute without a prefix is in no namespace; a prefixed one
    // whose node was made without its namespace is left to the expression.
    const XPathAttributeNode *attribute = as_attribute_node(node);
    const char *colon = attribute->name ? std::strchr(attribute->name, ':') : nullptr;
    if (attribute->name && !colon) return StepVerdict::kNoMatch;
    if (!colon || !attribute->namespace_uri) return StepVerdict::kUseExpression;
    attribute_uri = attribute->namespace_uri;
    local = colon + 1;
  } else {
    local = element_local_name(reinterpret_cast<QuorvelElement *>(node));
  }
  bool name_passes = !step->name || (local && std::strcmp(local, step->name) == 0);
  const char *uri =
      step->uri && step->uri_scope == ns ? step->uri : quorvel_xpath_ns_lookup(ns, step->prefix, std::strlen(step->prefix));
  if (!uri) return StepVerdict::kUseExpression;
  if (!name_passes) return StepVerdict::kNoMatch;
  const char *own =
      step->is_attribute ? attribute_uri : quorvel_element_get_namespace_uri(reinterpret_cast<QuorvelElement *>(node));
  return own && (own == uri || std::strcmp(own, uri) == 0) ? StepVerdict::kMatch : StepVerdict::kNoMatch;
}

// A pattern "name[...]" without a step form selects only elements of that
// local name: any other node is turned away before its expression runs.
bool passes_element_name(const XsltMatchPattern *pattern, QuorvelNode *node) {
  if (!pattern->has_element_name || pattern->steps_usable) return true;
  if (kind_of(node) != QUORVEL_NODE_ELEMENT) return false;
  const char *local = element_local_name(reinterpret_cast<QuorvelElement *>(node));
  return local && std::strcmp(local, pattern->element_name) == 0;
}

// A number as a predicate asks for the node's position among its siblings
// that pass the step's test (the child axis, in document order). The
// predicate mentions neither position() nor last(), so its value does not
// depend on them. Attribute steps are left to the expression.
StepVerdict position_verdict(const XsltPatternStep *step, QuorvelNode *node, QuorvelXPathNamespaceSet *ns,
                             double wanted) {
  QuorvelNode *parent = step->is_attribute ? nullptr : parent_of(node);
  if (!parent && !step->is_attribute && alone_at_top(node))
    return wanted == 1 ? StepVerdict::kMatch : StepVerdict::kNoMatch;
  if (!parent) return StepVerdict::kUseExpression;
  double position = 1;
  for (QuorvelNode *sibling = quorvel_node_first_child(parent); sibling && sibling != node;
       sibling = quorvel_node_next_sibling(sibling)) {
    StepVerdict verdict = step_verdict(step, sibling, ns);
    if (verdict == StepVerdict::kUseExpression) return verdict;
    if (verdict == StepVerdict::kMatch) ++position;
  }
  return position == wanted ? StepVerdict::kMatch : StepVerdict::kNoMatch;
}

// How a step's predicates are evaluated: through the transform's own
// evaluator where there is one (it sees the variables in scope and the
// XSLT functions), else alone.
struct PredicateEval {
  XsltEvalFunction eval;
  void *eval_data;
};

// The node's position among its siblings that pass the step's test, and
// their number; false when a sibling's test is left to the expression or
// the node has no parent (or is an attribute, whose axis is not counted
// here).
bool sibling_place(const XsltPatternStep *step, QuorvelNode *node, QuorvelXPathNamespaceSet *ns, uint64_t *position,
                   uint64_t *size) {
  QuorvelNode *parent = step->is_attribute ? nullptr : parent_of(node);
  if (!parent && !step->is_attribute && alone_at_top(node)) {
    *position = *size = 1;
    return true;
  }
  if (!parent) return false;
  *position = 0;
  *size = 0;
  for (QuorvelNode *sibling = quorvel_node_first_child(parent); sibling; sibling = quorvel_node_next_sibling(sibling)) {
    StepVerdict verdict = sibling == node ? StepVerdict::kMatch : step_verdict(step, sibling, ns);
    if (verdict == StepVerdict::kUseExpression) return false;
    if (verdict != StepVerdict::kMatch) continue;
    ++*size;
    if (!*position && sibling == node) *position = *size;
  }
  return *position != 0;
}

// A first predicate that mentions position() or last(), evaluated alone at
// the node with its place among the siblings that pass the test.
StepVerdict positional_passes(const XsltPatternStep *step, QuorvelNode *node, NodeDocument &doc,
                              QuorvelXPathNamespaceSet *ns) {
  uint64_t position = 0;
  uint64_t size = 0;
  if (!sibling_place(step, node, ns, &position, &size)) return StepVerdict::kUseExpression;
  QuorvelXPathResult *result =
      quorvel_xpath_compiled_eval_ctx(step->predicates[0], doc.get(), node, ns, nullptr, position, size);
  if (!result) return StepVerdict::kUseExpression;
  bool truth = result->kind == QUORVEL_XPATH_NUMBER ? xpath_to_number(result) == static_cast<double>(position)
                                                     : xpath_to_boolean(result);
  quorvel_xpath_result_free(result);
  return truth ? StepVerdict::kMatch : StepVerdict::kNoMatch;
}

// A predicate of a known shape answered from the element itself: kMatch or
// kNoMatch, or kUseExpression when the tree alone does not settle it (a
// prefixed attribute name whose local part the element has: its namespace
// is left to the evaluator).
StepVerdict shaped_predicate(const XsltPredicateForm &form, QuorvelNode *node) {
  if (form.shape == kXsltPredicateGeneral || kind_of(node) != QUORVEL_NODE_ELEMENT) return StepVerdict::kUseExpression;
  auto *element = reinterpret_cast<QuorvelElement *>(node);
  if (form.shape == kXsltPredicateHasChild)
    return quorvel_node_first_child(node) ? StepVerdict::kMatch : StepVerdict::kNoMatch;
  const char *colon = std::strchr(form.attribute, ':');
  const char *local = colon ? colon + 1 : form.attribute;
  bool found = false;
  uint32_t remaining = element->attribute_count;
  for (QuorvelAttribute *a = attribute_first(element); a && remaining > 0 && !found; a = attribute_next(a), --remaining) {
    const char *full = attribute_name(a);
    if (!colon) {
      found = std::strcmp(full, form.attribute) == 0;
    } else if (const char *own = std::strchr(full, ':'); own && std::strcmp(own + 1, local) == 0) {
      return StepVerdict::kUseExpression;
    }
  }
  bool truth = found == (form.shape == kXsltPredicateHasAttribute);
  return truth ? StepVerdict::kMatch : StepVerdict::kNoMatch;
}

// One predicate at the node: kMatch or kNoMatch for its truth. A number
// asks for the node's position, which is decided here for the step's first
// predicate only: after others, it would count the siblings that pass
// them, which the whole expression decides.
StepVerdict predicate_passes(const XsltPatternStep *step, int index, QuorvelNode *node, NodeDocument &doc,
                             QuorvelXPathNamespaceSet *ns, const PredicateEval &how) {
  if (index == 0 && step->positional) return positional_passes(step, node, doc, ns);
  if (step->predicate_forms) {
    StepVerdict known = shaped_predicate(step->predicate_forms[index], node);
    if (known != StepVerdict::kUseExpression) return known;
  }
  const QuorvelXPathCompiled *predicate = step->predicates[index];
  QuorvelXPathResult *result = how.eval ? how.eval(how.eval_data, predicate, doc.get(), node)
                                        : quorvel_xpath_compiled_eval_ctx(predicate, doc.get(), node, ns, nullptr, 1, 1);
  // Evaluated alone the predicate sees no variables: one that fails (a
  // variable reference among others) is left to the whole expression.
  if (!result) return StepVerdict::kUseExpression;
  bool number = result->kind == QUORVEL_XPATH_NUMBER;
  double wanted = number ? xpath_to_number(result) : 0;
  bool truth = !number && xpath_to_boolean(result);
  quorvel_xpath_result_free(result);
  if (number) return index == 0 ? position_verdict(step, node, ns, wanted) : StepVerdict::kUseExpression;
  return truth ? StepVerdict::kMatch : StepVerdict::kNoMatch;
}

// A step's test and its predicates on one node.
StepVerdict step_passes(const XsltPatternStep *step, QuorvelNode *node, NodeDocument &doc,
                        QuorvelXPathNamespaceSet *ns, const PredicateEval &how) {
  StepVerdict verdict = step_verdict(step, node, ns);
  for (int i = 0; verdict == StepVerdict::kMatch && i < step->predicate_count; ++i)
    verdict = predicate_passes(step, i, node, doc, ns, how);
  return verdict;
}

bool is_top(QuorvelNode *node) { return !node || kind_of(node) == QUORVEL_NODE_DOCUMENT; }

// Whether the tree of the node being matched is rooted at a document node:
// a pattern that starts with "/" or "//" matches no node of a tree whose
// root is a parentless node (XSLT 3.0 §5.5.3).
bool in_document_tree(NodeDocument &doc, QuorvelNode *top) {
  // An attribute or namespace node without owner is a tree of its own.
  if (ownerless_pseudo(top)) return false;
  QuorvelDocument *document = doc.get();
  return !document || !document->rootless;
}

// The steps first..last joined by "/" alone, matched with `last` at the
// node and each step before it at the parent of the one after; *top is
// left at the node the first step matched. `at_top` answers when the run
// climbs past the top of the tree.
StepVerdict match_run(const XsltMatchPattern *pattern, int first, int last, QuorvelNode *node, NodeDocument &doc,
                      QuorvelXPathNamespaceSet *ns, const PredicateEval &how, StepVerdict at_top, QuorvelNode **top) {
  StepVerdict verdict = step_passes(&pattern->steps[last], node, doc, ns, how);
  if (verdict != StepVerdict::kMatch) return verdict;
  QuorvelNode *current = node;
  for (int i = last - 1; i >= first; --i) {
    QuorvelNode *parent = parent_of(current);
    if (is_top(parent)) return at_top;
    verdict = step_passes(&pattern->steps[i], parent, doc, ns, how);
    if (verdict != StepVerdict::kMatch) return verdict;
    current = parent;
  }
  *top = current;
  return StepVerdict::kMatch;
}

// The first step of the run that ends at `last`.
int run_start(const XsltMatchPattern *pattern, int last) {
  int first = last;
  while (first > 0 && !pattern->steps[first].after_gap) --first;
  return first;
}

// The steps are matched from the last one up. A run of steps joined by "/"
// is matched where it must sit; across a "//" the run before it is looked
// for at each ancestor in turn, from the nearest: its nearest place leaves
// the most room above for the steps before it, so the first ancestor where
// it matches decides, and the climb stays linear in the node's depth. Only
// the first run of a pattern that starts with "/" must also sit at the top,
// which the climb checks at each ancestor instead.
StepVerdict match_steps(const XsltMatchPattern *pattern, QuorvelNode *node, NodeDocument &doc,
                        QuorvelXPathNamespaceSet *ns, const PredicateEval &how) {
  int last = pattern->step_count - 1;
  int first = run_start(pattern, last);
  QuorvelNode *top = nullptr;
  StepVerdict verdict = match_run(pattern, first, last, node, doc, ns, how, StepVerdict::kUseExpression, &top);
  if (verdict != StepVerdict::kMatch) return verdict;
  while (first > 0) {
    last = first - 1;
    first = run_start(pattern, last);
    bool at_root = first == 0 && pattern->rooted && !pattern->steps[0].after_gap;
    QuorvelNode *found = nullptr;
    for (QuorvelNode *above = parent_of(top); !is_top(above) && !found; above = parent_of(above)) {
      QuorvelNode *run_top = nullptr;
      verdict = match_run(pattern, first, last, above, doc, ns, how, StepVerdict::kNoMatch, &run_top);
      if (verdict == StepVerdict::kUseExpression) return verdict;
      if (verdict == StepVerdict::kMatch && (!at_root || is_top(parent_of(run_top)))) found = run_top;
    }
    if (!found) return StepVerdict::kNoMatch;
    top = found;
  }
  if (!pattern->rooted) return StepVerdict::kMatch;
  if (!in_document_tree(doc, top)) return StepVerdict::kNoMatch;
  return pattern->steps[0].after_gap || is_top(parent_of(top)) ? StepVerdict::kMatch : StepVerdict::kNoMatch;
}

bool match_by_expression(const XsltMatchPattern *pattern, QuorvelNode *node, QuorvelDocument *doc,
                         QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data) {
  if (!pattern->expression || !doc) return false;
  if (ownerless_pseudo(node)) return xslt_parentless_pseudo_matches(pattern->expression, node, ns, eval, eval_data);
  for (QuorvelNode *context = node; context; context = parent_of(context)) {
    if (kind_of(context) == QUORVEL_NODE_DOCUMENT) break;
    if (selects_from(pattern->expression, doc, context, node, ns, eval, eval_data)) return true;
  }
  // The top node of a tree without document node is tried from the hidden
  // document node above it too, which a path from "/" does not accept: a
  // pattern's first child step reaches the parentless node (child-or-top).
  if (kind_of(node) == QUORVEL_NODE_DOCUMENT) return false;
  QuorvelNode *document_node = quorvel_document_node(doc);
  return document_node && selects_from(pattern->expression, doc, document_node, node, ns, eval, eval_data);
}

// Whether the node is its document's root element. An element below
// another element is not, which settles it without finding the document.
bool is_root_element(QuorvelNode *node, NodeDocument &doc) {
  if (kind_of(node) != QUORVEL_NODE_ELEMENT) return false;
  QuorvelNode *parent = parent_of(node);
  if (parent && kind_of(parent) == QUORVEL_NODE_ELEMENT) return false;
  return doc.get() && quorvel_element_as_node(quorvel_document_root(doc.get())) == node;
}

bool match_one(const XsltMatchPattern *pattern, QuorvelNode *node, NodeDocument &doc, QuorvelXPathNamespaceSet *ns,
               XsltEvalFunction eval, void *eval_data) {
  bool slash = is_slash_only(pattern);
  if (slash) return kind_of(node) == QUORVEL_NODE_DOCUMENT;
  // A document node matches what selects it from itself: "document-node()"
  // (read on the self axis), "(/)[doc]", "$v", "doc('a.xml')".
  if (kind_of(node) == QUORVEL_NODE_DOCUMENT)
    return !pattern->steps_usable && pattern->expression && doc.get() &&
           selects_from(pattern->expression, doc.get(), node, node, ns, eval, eval_data);
  if (pattern->has_simple_name && is_root_element(node, doc)) {
    if (std::strcmp(pattern->simple_name, "*") == 0) return true;
    if (element_name_is(reinterpret_cast<QuorvelElement *>(node), pattern->simple_name)) return true;
  }
  if (pattern->steps_usable && pattern->step_count >= 1) {
    StepVerdict verdict = match_steps(pattern, node, doc, ns, PredicateEval{eval, eval_data});
    if (verdict != StepVerdict::kUseExpression) return verdict == StepVerdict::kMatch;
  }
  if (!passes_element_name(pattern, node)) return false;
  return match_by_expression(pattern, node, doc.get(), ns, eval, eval_data);
}

// Attribute and namespace nodes are made afresh by each evaluation: the
// same one has the same owner and name.
bool same_node(QuorvelNode *member, QuorvelNode *node) {
  if (member == node) return true;
  if (kind_of(member) == QUORVEL_NODE_NAMESPACE && kind_of(node) == QUORVEL_NODE_NAMESPACE) {
    const XPathNamespaceNode *a = as_namespace_node(member);
    const XPathNamespaceNode *b = as_namespace_node(node);
    if (a->owner != b->owner) return false;
    return a->prefix && b->prefix ? std::strcmp(a->prefix, b->prefix) == 0 : a->prefix == b->prefix;
  }
  if (kind_of(member) != QUORVEL_NODE_ATTRIBUTE || kind_of(node) != QUORVEL_NODE_ATTRIBUTE) return false;
  XPathAttributeNode *a = as_attribute_node(member);
  XPathAttributeNode *b = as_attribute_node(node);
  return a->owner == b->owner && a->name && b->name && std::strcmp(a->name, b->name) == 0;
}

}  // namespace

int step_node_matches(const XsltPatternStep *step, QuorvelNode *node) {
  if (!step || !node || step->prefix) return 0;
  int kind = kind_of(node);
  if (step->is_attribute) {
    if (kind != QUORVEL_NODE_ATTRIBUTE) return 0;
    if (!step->name) return 1;
    const char *name = as_attribute_node(node)->name;
    return name && std::strcmp(name, step->name) == 0;
  }
  switch (step->kind) {
    case kXsltStepName:
      if (kind != QUORVEL_NODE_ELEMENT) return 0;
      return !step->name || element_name_is(reinterpret_cast<QuorvelElement *>(node), step->name);
    case kXsltStepNode:
      // A child-axis step: attributes, namespaces and the document node
      // are never children.
      return kind != QUORVEL_NODE_ATTRIBUTE && kind != QUORVEL_NODE_NAMESPACE && kind != QUORVEL_NODE_DOCUMENT;
    case kXsltStepText:
      return kind == QUORVEL_NODE_TEXT || kind == QUORVEL_NODE_CDATA;
    case kXsltStepComment:
      return kind == QUORVEL_NODE_COMMENT;
    case kXsltStepPi: {
      if (kind != QUORVEL_NODE_PI) return 0;
      const char *target = step->name ? quorvel_pi_node_get_target(node) : nullptr;
      return !step->name || (target && std::strcmp(target, step->name) == 0);
    }
    default:
      return 0;
  }
}

int selects_from(const QuorvelXPathCompiled *expression, QuorvelDocument *document, QuorvelNode *context,
                 QuorvelNode *node, QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data) {
  if (!expression || !document || !context || !node) return 0;
  QuorvelXPathResult *result = evaluate(expression, document, context, ns, eval, eval_data);
  if (!result) return 0;
  int found = 0;
  if (result->kind == QUORVEL_XPATH_NODESET && result->value.nodes) {
    const XPathNodeArray *nodes = result->value.nodes;
    for (uint64_t i = 0; i < nodes->count && !found; ++i) {
      QuorvelNode *member = nodes->items[i];
      if (!xpath_item_is_marker(member) && same_node(member, node)) found = 1;
    }
  }
  quorvel_xpath_result_free(result);
  return found;
}

int xslt_pattern_matches_one(const XsltMatchPattern *pattern, QuorvelNode *node, QuorvelDocument **document,
                             QuorvelDocument *fallback, QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval,
                             void *eval_data) {
  if (!pattern || !node || !document) return 0;
  NodeDocument doc(node, *document, fallback);
  int matched = match_one(pattern, node, doc, ns, eval, eval_data) ? 1 : 0;
  *document = doc.found();
  return matched;
}

int xslt_pattern_matches_in(const XsltMatchPattern *first, QuorvelNode *node, QuorvelDocument *document,
                            QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data) {
  if (!first || !node || !document) return 0;
  NodeDocument doc(node, document, document);
  for (const XsltMatchPattern *pattern = first; pattern; pattern = pattern->next)
    if (match_one(pattern, node, doc, ns, eval, eval_data)) return 1;
  return 0;
}

int xslt_pattern_matches_ex(const XsltMatchPattern *first, QuorvelNode *node, QuorvelDocument *document,
                            QuorvelXPathNamespaceSet *ns, XsltEvalFunction eval, void *eval_data) {
  if (!first || !node || !document) return 0;
  NodeDocument doc(node, nullptr, document);
  for (const XsltMatchPattern *pattern = first; pattern; pattern = pattern->next)
    if (match_one(pattern, node, doc, ns, eval, eval_data)) return 1;
  return 0;
}
