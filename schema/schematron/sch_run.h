// The Schematron run's internal steps.
#pragma once

#include <cstring>

#include "core/memory/growable_array.h"
#include "schema/schematron/sch_model.h"

namespace qv {

// Whether a message template holds expressions to fill in.
bool sch_message_has_expressions(const char *message);
// The message of one firing: each expression of the template evaluated at
// the context node, by its string value. NULL when memory runs out.
char *sch_message_fill(const char *message, QuorvelDocument *instance, QuorvelNode *context,
                       QuorvelXPathNamespaceSet *namespaces);

// The SVRL location of a node (see sch_location.cpp): an absolute path
// that selects it whatever prefixes the instance binds; "/" for the
// document node. NULL when memory runs out; released with
// quorvel_free_string.
char *sch_location(QuorvelNode *node);

// The documents parsed from the fragments and the elements taken from them
// into the instance's top-level list.
struct SchFragmentList {
  GrowableArray<QuorvelDocument *, 8> documents;
  GrowableArray<QuorvelNode *, 16> nodes;
};

// Links the elements of each fragment into the instance's top-level list;
// false when one could not be linked for lack of memory.
bool sch_link_fragments(const QuorvelSchematron *schema, QuorvelDocument *instance, SchFragmentList &linked);
// Unlinks them again and frees their documents.
void sch_unlink_fragments(QuorvelDocument *instance, SchFragmentList &linked);

// A rule context or key match of the form "//name" or "//*", with the
// nodes it selects.
struct SchSimpleRule {
  const void *owner;  // the SchematronRule or SchematronKey
  const char *name;  // "*" or the local name
  QuorvelNode **nodes;
  uint64_t count;
  bool complete;  // false when the list could not grow: evaluate instead
};
struct SchSimpleContexts {
  GrowableArray<SchSimpleRule, 8> rules;
};

// Collects the nodes of every simple context of the active patterns and of
// every simple key match in one walk over the instance (its top-level
// elements included).
void sch_simple_contexts_collect(const QuorvelSchematron *schema, QuorvelDocument *instance,
                                 SchSimpleContexts &simple);
void sch_simple_contexts_free(SchSimpleContexts &simple);
// The complete node list of a rule or key, or NULL when it must be evaluated.
const SchSimpleRule *sch_simple_context_of(const SchSimpleContexts &simple, const void *owner);

// The run: the report, or NULL when it cannot be made. *failed receives the
// number of failed asserts and *complete whether every firing was recorded
// and nothing the verdict depends on was lost to memory.
QuorvelDocument *sch_run(const QuorvelSchematron *schema, QuorvelDocument *instance, uint64_t *failed,
                         bool *complete);

}  // namespace qv
