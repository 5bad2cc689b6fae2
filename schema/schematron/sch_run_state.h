// The state of one Schematron run: the key context that the XPath functions
// key() and current() reach through the instance document, its key tables
// and the node the running rule's tests are evaluated at.
#pragma once

#include <cstdint>

#include "schema/schematron/sch_model.h"

// One key's index over the instance: each token of each matched element's
// use value, in table order, with a hash chain per token for the lookups.
struct SchematronKeyTable {
  struct Entry {
    char *token;
    QuorvelElement *element;
    uint64_t next;  // the next entry of the same bucket, 0 for none (indexes from 1)
  };
  Entry *entries;
  uint64_t entry_count;
  uint64_t *buckets;  // heads of the chains (indexes from 1), a power of two of them
  uint64_t bucket_count;
};

namespace qv {
struct SchSimpleContexts;
}

struct SchematronKeyContext {
  const QuorvelSchematron *schema;
  QuorvelDocument *instance;
  SchematronKeyTable **tables;  // one slot per key, NULL until first used
  const qv::SchSimpleContexts *simple;  // key matches already collected
  QuorvelNode *current;                 // what current() gives; NULL outside a rule
};

namespace qv {

// Builds the table of the key over the instance (from the collected
// matches when `simple` holds them); NULL when the record cannot be made
// (an expression that fails gives an empty table).
SchematronKeyTable *sch_key_table_build(const SchematronKey &key, QuorvelDocument *instance,
                                        const SchSimpleContexts *simple);
void sch_key_table_free(SchematronKeyTable *table);

}  // namespace qv
