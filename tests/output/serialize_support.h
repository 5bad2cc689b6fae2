// Helpers of the serialization tests: parsing and writing to strings, and
// a structural comparison of two trees through the public interface.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "quorvel.h"
#include "support/tree_builder.h"

namespace qvtest {

inline DocPtr parse_text(std::string_view text) {
  return DocPtr(quorvel_parse_string(text.data(), text.size(), nullptr));
}

// The lenient reading (recovery), for texts that are not well-formed.
inline DocPtr parse_lenient(std::string_view text) {
  return DocPtr(quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_RECOVER, nullptr));
}

inline std::string serialized(QuorvelDocument *doc, const QuorvelSerializeOptions *options = nullptr) {
  return take_string(quorvel_document_serialize(doc, options));
}

inline std::string serialized(QuorvelElement *element, const QuorvelSerializeOptions *options = nullptr) {
  return take_string(quorvel_element_serialize(element, options));
}

// Parses and serializes without options; "<parse error>" when the text
// does not parse.
inline std::string reserialized(std::string_view text) {
  DocPtr doc = parse_text(text);
  return doc ? serialized(doc.get()) : "<parse error>";
}

inline std::string or_empty(const char *text) { return text ? text : ""; }

// Describes one node (kind and content, for an element its qualified name,
// namespace, declarations and attributes).
inline std::string describe_node(QuorvelNode *node) {
  switch (quorvel_node_get_type(node)) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *e = quorvel_node_as_element(node);
      std::string out = "element " + or_empty(quorvel_element_prefix(e)) + ":" + quorvel_element_name(e) + " {" +
                        or_empty(quorvel_element_namespace(e)) + "}";
      for (size_t i = 0; i < quorvel_element_namespace_count(e); ++i)
        out += " ns(" + or_empty(quorvel_element_namespace_decl_prefix(e, i)) + "=" +
               or_empty(quorvel_element_namespace_decl_uri(e, i)) + ")";
      for (size_t i = 0; i < quorvel_element_attribute_count(e); ++i)
        out += " @" + or_empty(quorvel_element_attribute_name_at(e, i)) + "=" +
               or_empty(quorvel_element_attribute_value_at(e, i));
      return out;
    }
    case QUORVEL_NODE_TEXT:
      return "text " + or_empty(quorvel_text_node_get_content(node));
    case QUORVEL_NODE_CDATA:
      return "cdata " + or_empty(quorvel_cdata_node_get_content(node));
    case QUORVEL_NODE_COMMENT:
      return "comment " + or_empty(quorvel_comment_node_get_content(node));
    case QUORVEL_NODE_PI:
      return "pi " + or_empty(quorvel_pi_node_get_target(node)) + " " + or_empty(quorvel_pi_node_get_data(node));
    case QUORVEL_NODE_ENTITY_REF:
      return "ref " + or_empty(quorvel_entity_ref_node_name(node));
    default:
      return "kind " + std::to_string(quorvel_node_get_type(node));
  }
}

// Compares two documents node by node (top-level nodes, then every
// subtree, walked with an explicit stack). Empty when equal, else the
// first difference.
inline std::string tree_difference(QuorvelDocument *a, QuorvelDocument *b) {
  std::vector<std::pair<QuorvelNode *, QuorvelNode *>> pending;
  pending.emplace_back(quorvel_document_first_child(a), quorvel_document_first_child(b));
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    for (; x || y; x = quorvel_node_next_sibling(x), y = quorvel_node_next_sibling(y)) {
      if (!x || !y) return "one sibling list is longer, at " + describe_node(x ? x : y);
      const std::string dx = describe_node(x), dy = describe_node(y);
      if (dx != dy) return dx + " <> " + dy;
      if (quorvel_node_get_type(x) == QUORVEL_NODE_ELEMENT)
        pending.emplace_back(quorvel_node_first_child(x), quorvel_node_first_child(y));
    }
  }
  const std::string da = or_empty(quorvel_document_version(a)) + "|" + std::to_string(quorvel_document_standalone(a));
  const std::string db = or_empty(quorvel_document_version(b)) + "|" + std::to_string(quorvel_document_standalone(b));
  return da == db ? "" : "declaration " + da + " <> " + db;
}

}  // namespace qvtest
