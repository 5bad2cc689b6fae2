// Deep copies of element subtrees into a document's memory. A copy never
// shares a byte with its source: names, values, namespace strings and
// contents are copied into the target pool (interned when it has an intern
// table), so the copy outlives the document it was taken from.
#pragma once

#include "core/records/node_records.h"

struct QuorvelPool;

// What a copy takes from its source besides elements, attributes and text.
struct CopyRules {
  bool namespaces;          // prefix, namespace URI and declaration list
  bool other_leaves;        // comments, CDATA sections, processing instructions
  bool entity_refs;         // entity references are copied
  bool stop_at_entity_ref;  // an entity reference ends the copy of its siblings
};

// The detached copy: everything except document types.
inline constexpr CopyRules kCopyEverything{true, true, true, false};

// Deep copy of the subtree of `source` built by `rules` in `pool`, whose
// records belong to `target` (overflow links, owning-document links). The
// copy is detached: no parent, no siblings, in no registry. NULL when an
// element of the subtree has no local name or memory runs out; what was
// made then stays in the pool, unreachable.
QuorvelElement *copy_subtree(const QuorvelElement *source, const CopyRules &rules, QuorvelPool *pool,
                             QuorvelDocument *target);

// Deep copy of the element's subtree with everything but document types;
// its parent link (only) is set to `parent` when given. NULL when the source
// has no (or an empty) local name, or on failure.
QuorvelElement *copy_subtree_detached(QuorvelElement *source, QuorvelElement *parent, QuorvelPool *pool,
                                      QuorvelDocument *target);
// The same in the target's pool, without parent. With a `destination`,
// the element the copy is about to be linked under, bindings the
// destination gives the same way are not declared on the copy.
QuorvelElement *copy_subtree_detached(QuorvelElement *source, QuorvelDocument *target,
                                      const QuorvelElement *destination = nullptr);

// Copies the prefix and namespace URI of the source's extension record and
// the entries of its declaration list into the destination (extension
// record created when there is something to hold). Declarations written as
// "xmlns" attributes are not turned into list entries: they travel with the
// attributes, and listing them too would declare them twice. 1 when the
// source declares any namespace, else 0; 0 without pool; -1 when memory
// runs out (the destination may then hold part of the information).
int copy_element_namespaces_pooled(QuorvelElement *destination, const QuorvelElement *source, QuorvelPool *pool);
// The same with the pool of the document of `pool_owner`; 0 when that
// element has no document.
int copy_element_namespaces(QuorvelElement *destination, const QuorvelElement *source,
                            const QuorvelElement *pool_owner);
