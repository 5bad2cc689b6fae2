// Rule contexts and key matches of the forms "//name" and "//*" answered
// for every such rule and key of the run in one walk over the instance, instead of one descendant
// walk per rule. The nodes are those the XPath evaluation selects: the
// elements of the document in document order, by name those with that
// local name and no namespace (expressions run without namespace
// bindings).
#include <cstring>

#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "schema/schematron/sch_run.h"

namespace {

// The name tested by a simple context: "*" for every element, NULL when
// the context has another form.
const char *simple_name(const char *context) {
  if (context[0] != '/' || context[1] != '/') return nullptr;
  const char *name = context + 2;
  if (std::strcmp(name, "*") == 0) return name;
  if (name[0] == '\0' || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.') return nullptr;
  for (const char *p = name; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                    c == '-' || c == '.' || c >= 0x80;
    if (!ok) return nullptr;
  }
  return name;
}

// `element_name` is the element's qualified name; the first byte settles
// most mismatches without a call.
bool matches(QuorvelElement *element, const char *element_name, const char *name) {
  if (name[0] == '*' && name[1] == '\0') return true;
  if (element_name[0] != name[0] || std::strcmp(element_name, name) != 0) return false;
  return quorvel_element_namespace(element) == nullptr;
}

}  // namespace

namespace qv {

void sch_simple_contexts_collect(const QuorvelSchematron *schema, QuorvelDocument *instance,
                                 SchSimpleContexts &simple) {
  // What is not taken (for lack of memory) is evaluated as usual.
  for (uint64_t p = 0; p < schema->pattern_count; ++p) {
    const SchematronPattern &pattern = schema->patterns[p];
    if (pattern.active == 0) continue;
    for (uint64_t r = 0; r < pattern.rule_count; ++r) {
      const char *name = simple_name(pattern.rules[r].context);
      if (name != nullptr) (void)simple.rules.push(SchSimpleRule{&pattern.rules[r], name, nullptr, 0, true});
    }
  }
  for (uint64_t k = 0; k < schema->key_count; ++k) {
    const char *name = simple_name(schema->keys[k].match);
    if (name != nullptr) (void)simple.rules.push(SchSimpleRule{&schema->keys[k], name, nullptr, 0, true});
  }
  if (simple.rules.empty()) return;
  // Every element below each top-level node, in document order; the root
  // element alone when the top-level list is empty.
  QuorvelElement *root = quorvel_document_root(instance);
  QuorvelNode *top = instance->first_top != nullptr ? instance->first_top : (root != nullptr ? &root->header : nullptr);
  for (; top != nullptr; top = instance->first_top != nullptr ? quorvel_node_get_next_sibling(top) : nullptr) {
    if (top->kind != QUORVEL_NODE_ELEMENT) continue;
    auto *subtree = reinterpret_cast<QuorvelElement *>(top);
    QuorvelElement *element = subtree;
    while (element != nullptr) {
      const char *element_name = quorvel_element_name(element);
      for (size_t i = 0; i < simple.rules.size(); ++i) {
        SchSimpleRule &rule = simple.rules[i];
        if (rule.complete && matches(element, element_name, rule.name))
          rule.complete = sch_append(rule.nodes, rule.count, &element->header);
      }
      // Next in document order within the subtree.
      QuorvelElement *next = quorvel_element_first_child_any(element);
      while (next == nullptr && element != subtree) {
        next = quorvel_element_next_sibling_any(element);
        if (next == nullptr) element = quorvel_element_parent(element);
      }
      element = next;
    }
  }
}

void sch_simple_contexts_free(SchSimpleContexts &simple) {
  for (size_t i = 0; i < simple.rules.size(); ++i) rt_free(simple.rules[i].nodes);
  simple.rules.clear();
}

const SchSimpleRule *sch_simple_context_of(const SchSimpleContexts &simple, const void *owner) {
  for (size_t i = 0; i < simple.rules.size(); ++i)
    if (simple.rules[i].owner == owner) return simple.rules[i].complete ? &simple.rules[i] : nullptr;
  return nullptr;
}

}  // namespace qv
