// The element content of schema-scope variables during a run: each
// fragment is parsed and its elements linked after the instance's last
// top-level node, so descendant paths from the document node see them; when
// the run ends the elements are unlinked again and their documents freed.
#include "core/records/document.h"
#include "core/tree/document_toplevel.h"
#include "core/tree/root_registry.h"
#include "schema/schematron/sch_run.h"

namespace qv {

bool sch_link_fragments(const QuorvelSchematron *schema, QuorvelDocument *instance, SchFragmentList &linked) {
  const unsigned long failures_before = failed_allocations();
  for (uint64_t i = 0; i < schema->fragment_count; ++i) {
    const char *text = schema->fragments[i];
    if (text == nullptr) continue;
    QuorvelDocument *fragment = quorvel_parse_string(text, std::strlen(text), nullptr);
    if (fragment == nullptr) continue;
    if (!linked.documents.push(fragment)) {
      quorvel_document_free(fragment);
      continue;
    }
    // The elements leave the wrapper one by one and join the instance's
    // top-level list as its last nodes (after the root element, which is
    // put in the list first when the list is empty).
    QuorvelElement *wrapper = quorvel_document_root(fragment);
    QuorvelElement *child = quorvel_element_first_child_any(wrapper);
    while (child != nullptr) {
      QuorvelElement *next = quorvel_element_next_sibling_any(child);
      QuorvelNode *node = &child->header;
      if (!linked.nodes.push(node)) break;
      quorvel_node_unlink(node);
      document_toplevel_append(instance, node);
      // The element answers to the instance while linked, so that document
      // order places it after the root element.
      quorvel_root_doc_register(child, instance);
      child = next;
    }
  }
  if (linked.nodes.size() > 0) document_record_child_change(instance);
  return failed_allocations() == failures_before;
}

void sch_unlink_fragments(QuorvelDocument *instance, SchFragmentList &linked) {
  for (size_t i = 0; i < linked.nodes.size(); ++i) {
    document_toplevel_unlink(instance, linked.nodes[i]);
    quorvel_root_doc_unregister(reinterpret_cast<QuorvelElement *>(linked.nodes[i]));
  }
  if (linked.nodes.size() > 0) document_record_child_change(instance);
  for (size_t i = 0; i < linked.documents.size(); ++i) quorvel_document_free(linked.documents[i]);
  linked.nodes.clear();
  linked.documents.clear();
}

}  // namespace qv
