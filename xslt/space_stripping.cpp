// Whitespace stripping of the source document.
#include <cstring>
#include <string_view>

#include "core/compact_link.h"
#include "core/document.h"
#include "core/element.h"
#include "core/tree_walk.h"
#include "xslt/space_stripping.h"
#include "xslt/transform_state.h"

namespace {

// The URI the stylesheet's root element declares for the prefix, or NULL.
const char *stylesheet_prefix_uri(QuorvelDocument *stylesheet_document, std::string_view prefix) {
  QuorvelElement *root = stylesheet_document ? quorvel_document_root(stylesheet_document) : nullptr;
  if (!root) return nullptr;
  size_t count = quorvel_element_namespace_count(root);
  for (size_t i = 0; i < count; ++i) {
    const char *declared = quorvel_element_namespace_decl_prefix(root, i);
    if (declared && prefix == declared) return quorvel_element_namespace_decl_uri(root, i);
  }
  return nullptr;
}

// Matches one space rule against an element. "*" takes every element and a plain name only
// elements in no namespace. "p:*" and "p:item" compare namespace URIs, so the prefix used in the
// source does not matter; for "p:item" the lookup gets "p" and colon + 1 points at "item".
bool rule_matches(const XsltTransformState *state, const char *rule, const char *local, const char *uri) {
  if (std::strcmp(rule, "*") == 0) return true;
  const char *colon = std::strchr(rule, ':');
  if (!colon) return (!uri || !*uri) && std::strcmp(rule, local) == 0;
  if (!uri || !*uri) return false;
  const char *bound = stylesheet_prefix_uri(state->stylesheet_document, std::string_view(rule, colon - rule));
  // A prefix that the stylesheet's root does not declare matches nothing.
  if (!bound || std::strcmp(bound, uri) != 0) return false;
  return std::strcmp(colon + 1, "*") == 0 || std::strcmp(colon + 1, local) == 0;
}

bool rules_strip(const XsltTransformState *state, QuorvelElement *element) {
  const char *local = quorvel_element_name(element);
  const char *uri = quorvel_element_get_namespace_uri(element);
  const XsltCompiledStylesheet *sheet = state->stylesheet;
  // An element that no rule matches keeps its white space. The loop does not stop at a match, so
  // the last matching rule wins: with "*" to strip and then "pre" to preserve, strip goes true,
  // then false for pre.
  bool strip = false;
  for (size_t i = 0; i < sheet->space_rule_count; ++i)
    if (sheet->space_rule_names[i] && rule_matches(state, sheet->space_rule_names[i], local, uri))
      strip = !sheet->space_rule_preserve[i];
  return strip;
}

// xml:space on the element or its nearest ancestor that carries one.
bool space_preserved(QuorvelElement *element) {
  for (QuorvelNode *node = quorvel_element_as_node(element); node; node = quorvel_node_parent(node)) {
    QuorvelElement *current = quorvel_node_as_element(node);
    if (!current) break;
    const char *value = quorvel_element_attribute(current, "xml:space");
    if (!value) value = quorvel_element_attribute(current, "space");
    if (!value) continue;
    // The nearest of these two values decides. Any other value is passed over and the search goes
    // on to the parent.
    if (std::strcmp(value, "preserve") == 0) return true;
    if (std::strcmp(value, "default") == 0) return false;
  }
  return false;
}

// Null and empty text count as white space. Only the four XML space characters pass, so a no-break
// space makes the text count as content.
bool whitespace_only(const char *text) {
  for (; text && *text; ++text)
    if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r') return false;
  return true;
}

// The emptied text nodes stay linked in the tree, so the sibling walk here and the preorder walk
// of the caller go on undisturbed. CDATA sections have a kind of their own and are left alone.
void strip_children(QuorvelElement *element) {
  for (QuorvelNode *child = quorvel_node_first_child(quorvel_element_as_node(element)); child;
       child = quorvel_node_next_sibling(child)) {
    if (child->kind != QUORVEL_NODE_TEXT) continue;
    auto *text = reinterpret_cast<QuorvelTextRecord *>(child);
    if (!whitespace_only(text_content_decode(text))) continue;
    text->content = kLinkEmptyText;
    text->length = 0;
  }
}

void strip_element(const XsltTransformState *state, QuorvelElement *element) {
  // The rules are tested first, so the climb through the ancestors is made only for elements they
  // would strip.
  if (rules_strip(state, element) && !space_preserved(element)) strip_children(element);
}

}  // namespace

void xslt_strip_source_space(XsltTransformState *state) {
  QuorvelElement *root = quorvel_document_root(state->source_document);
  for (QuorvelNode *top = quorvel_element_as_node(root); top; top = quorvel_node_next_sibling(top)) {
    if (top->kind != QUORVEL_NODE_ELEMENT) continue;
    for (QuorvelNode *node = top; node; node = tree_next_preorder(node, top))
      if (node->kind == QUORVEL_NODE_ELEMENT) strip_element(state, reinterpret_cast<QuorvelElement *>(node));
  }
}
