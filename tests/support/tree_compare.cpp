/*
 * Compares two documents from the outside in: document fields first, then pairs of nodes walked in
 * lockstep from the two roots, and finally the serialized texts. The comparison helpers return an
 * empty string for equal and a short reason otherwise, and the first reason ends the whole
 * comparison. compare_trees adds the path of the node in the first document, so the helpers need
 * not know where they are. The walk keeps its own stack, so deep trees do not use up the call
 * stack.
 */
#include "support/tree_compare.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/node.h"

namespace qvtest {
namespace {

// Null gets a visible text of its own, so a missing string differs from an empty one and can be
// printed in a reason.
std::string str(const char *s) { return s ? s : "<null>"; }

std::string where(QuorvelNode *node) {
  // The path string is the caller's to release, so it is copied before being freed.
  char *path = quorvel_node_get_xpath(node);
  std::string text = path ? path : "?";
  quorvel_free_string(path);
  return text;
}

std::string compare_raw(QuorvelElement *a, QuorvelElement *b) {
  // With null arrays and capacity 0 the call serves only to get the count; the arrays are filled
  // by a second call once the counts are known to match.
  size_t na = quorvel_element_attributes_raw(a, nullptr, nullptr, 0);
  size_t nb = quorvel_element_attributes_raw(b, nullptr, nullptr, 0);
  if (na != nb) return "raw attribute count " + std::to_string(na) + " vs " + std::to_string(nb);
  // The extra slot keeps the vectors non-empty when the count is 0, so data() still points at real
  // storage.
  std::vector<const char *> names_a(na + 1), values_a(na + 1), names_b(na + 1), values_b(na + 1);
  quorvel_element_attributes_raw(a, names_a.data(), values_a.data(), na);
  quorvel_element_attributes_raw(b, names_b.data(), values_b.data(), na);
  for (size_t i = 0; i < na; ++i)
    if (str(names_a[i]) != str(names_b[i]) || str(values_a[i]) != str(values_b[i]))
      return "raw attribute " + str(names_a[i]) + "=" + str(values_a[i]) + " vs " + str(names_b[i]) + "=" +
             str(values_b[i]);
  return "";
}

std::string compare_attributes(QuorvelElement *a, QuorvelElement *b) {
  QuorvelAttribute *x = attribute_first(a), *y = attribute_first(b);
  // Both lists advance together, so the same attributes in another order count as a difference.
  for (; x && y; x = attribute_next(x), y = attribute_next(y)) {
    std::string name = attribute_name(x);
    if (name != attribute_name(y) || x->name_length != y->name_length) return "attribute name " + name;
    // Lengths are compared beside the texts because a C string comparison stops at the first zero
    // byte.
    if (str(attribute_stored_value(x)) != str(attribute_stored_value(y)) ||
        attribute_value_length(x) != attribute_value_length(y))
      return "value of attribute " + name + ": " + str(attribute_stored_value(x)) + " vs " +
             str(attribute_stored_value(y));
    // Only the pending bit is compared here; a difference in the other hash bits is not reported.
    if ((x->hash & kAttributePending) != (y->hash & kAttributePending)) return "pending mark of " + name;
    AttributePrefixInfo *px = attribute_prefix_info(x), *py = attribute_prefix_info(y);
    // The negations compare presence first: one null and one set is a difference, and the fields
    // are read only when both are set.
    if (!px != !py || (px && (str(px->prefix) != str(py->prefix) || str(px->namespace_uri) != str(py->namespace_uri))))
      return "prefix of attribute " + name;
  }
  // The loop stops when either list ends, so a remaining attribute on one side means unequal
  // lengths.
  if (x || y) return "attribute lists differ in length";
  return compare_raw(a, b);
}

std::string compare_elements(QuorvelElement *a, QuorvelElement *b) {
  if (str(element_local_name(a)) != str(element_local_name(b))) return "local name";
  if (str(quorvel_element_prefix(a)) != str(quorvel_element_prefix(b))) return "prefix";
  if (a->name_length != b->name_length || a->name_hash != b->name_hash) return "name length or hash";
  if (a->attribute_count != b->attribute_count || a->child_count != b->child_count) return "counts";
  if ((a->flags2 & kElementRawIsAttributes) != (b->flags2 & kElementRawIsAttributes)) return "raw-list mark";
  if (quorvel_element_namespace_count(a) != quorvel_element_namespace_count(b)) return "namespace declarations";
  return compare_attributes(a, b);
}

std::string compare_nodes(QuorvelNode *a, QuorvelNode *b) {
  if (a->kind != b->kind) return "kind";
  if (a->flags != b->flags) return "flags";
  if (a->source_offset1 != b->source_offset1) return "source offset";
  if (quorvel_node_line(a) != quorvel_node_line(b)) return "line";
  // Both start zeroed, so fields the call leaves unwritten compare equal in the byte comparison
  // below.
  QuorvelSourcePosition pa{}, pb{};
  quorvel_node_source_position(a, &pa);
  quorvel_node_source_position(b, &pb);
  if (std::memcmp(&pa, &pb, sizeof pa) != 0) return "source position";
  switch (a->kind) {
    case QUORVEL_NODE_ELEMENT:
      return compare_elements(reinterpret_cast<QuorvelElement *>(a), reinterpret_cast<QuorvelElement *>(b));
    case QUORVEL_NODE_TEXT:
      if (str(quorvel_text_node_get_content(a)) != str(quorvel_text_node_get_content(b)))
        return "text " + str(quorvel_text_node_get_content(a)) + " vs " + str(quorvel_text_node_get_content(b));
      return "";
    case QUORVEL_NODE_COMMENT:
      return str(quorvel_comment_node_get_content(a)) == str(quorvel_comment_node_get_content(b)) ? "" : "comment";
    case QUORVEL_NODE_CDATA:
      return str(quorvel_cdata_node_get_content(a)) == str(quorvel_cdata_node_get_content(b)) ? "" : "cdata";
    case QUORVEL_NODE_PI:
      return str(quorvel_pi_node_get_target(a)) == str(quorvel_pi_node_get_target(b)) &&
                     str(quorvel_pi_node_get_data(a)) == str(quorvel_pi_node_get_data(b))
                 ? ""
                 : "processing instruction";
    default:
      return "";
  }
}

}  // namespace

std::string compare_trees(QuorvelDocument *a, QuorvelDocument *b) {
  // Two missing documents count as equal, as do two missing roots below, so a caller that expects
  // a tree must check for it separately.
  if (!a || !b) return !a && !b ? "" : "one document is missing";
  QuorvelElement *ra = quorvel_document_root(a), *rb = quorvel_document_root(b);
  if (!ra || !rb) return !ra && !rb ? "" : "one root is missing";
  if (str(quorvel_document_version(a)) != str(quorvel_document_version(b))) return "version";
  // The negated pointers compare only whether each document has a top-level node and a DTD; the
  // addresses would differ between any two documents.
  if (a->declaration_present != b->declaration_present || a->standalone != b->standalone ||
      a->namespaces_used != b->namespaces_used || !a->first_top != !b->first_top || !a->dtd != !b->dtd)
    return "document fields";
  if (a->positions.count != b->positions.count) return "number of position records";
  std::vector<std::pair<QuorvelNode *, QuorvelNode *>> stack{{&ra->header, &rb->header}};
  while (!stack.empty()) {
    auto [x, y] = stack.back();
    stack.pop_back();
    std::string difference = compare_nodes(x, y);
    if (!difference.empty()) return difference + " at " + where(x);
    // Children pushed in reverse so that the walk runs in document order.
    std::vector<std::pair<QuorvelNode *, QuorvelNode *>> children;
    QuorvelNode *cx = quorvel_node_first_child(x), *cy = quorvel_node_first_child(y);
    for (; cx && cy; cx = quorvel_node_next_sibling(cx), cy = quorvel_node_next_sibling(cy)) children.emplace_back(cx, cy);
    // Checked before any child is compared, so an extra child is reported at its parent. With two
    // children against three, cx is null while cy is still set.
    if (cx || cy) return "child lists differ in length at " + where(x);
    stack.insert(stack.end(), children.rbegin(), children.rend());
  }
  // The walk starts at the roots, so this last step can catch differences in what is written
  // outside them, and it runs only when the walk found none.
  char *sa = quorvel_serialize_document(a);
  char *sb = quorvel_serialize_document(b);
  bool same = str(sa) == str(sb);
  quorvel_free_string(sa);
  quorvel_free_string(sb);
  return same ? "" : "serializations differ";
}

// With top holding a and c, and a holding b, the step from b climbs to a and gives c. From c the
// climb reaches top and gives NULL, so siblings of top are never entered.
QuorvelNode *next_in_tree(QuorvelNode *top, QuorvelNode *n) {
  if (QuorvelNode *child = quorvel_node_first_child(n)) return child;
  while (n && n != top && !quorvel_node_next_sibling(n)) n = quorvel_node_parent(n);
  return n && n != top ? quorvel_node_next_sibling(n) : nullptr;
}

}  // namespace qvtest
