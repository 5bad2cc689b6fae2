// The XPath function key() of a Schematron run: each key's token table is
// built on its first use in the run, and every call compares tokens only.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/pool.h"
#include "schema/schematron/sch_run.h"
#include "schema/schematron/sch_run_state.h"
#include "xpath/values/conversions.h"
#include "xpath/index/doc_order.h"
#include "xpath/context/eval_context.h"
#include "xpath/values/node_array.h"
#include "xpath/eval/registry_services.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

// Answers key lookups from a hash table that maps each whitespace-separated token of a key's use
// value to the element it came from. The first lookup of a key evaluates its match and use
// expressions over the instance and stores the table in the run's context; later lookups hash the
// wanted value and walk one bucket chain. Entries sit in one growing array and are linked by index
// plus one, so they survive reallocation and 0 ends a chain. Building and lookup must hash the
// same bytes, or tokens would not be found.
uint64_t hash_bytes(const char *bytes, size_t length) { return quorvel_fnv1a32(bytes, length); }

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Rebuilds the bucket heads for twice the entries; false when no memory.
bool rehash(SchematronKeyTable *table, uint64_t bucket_count) {
  // The zeroed block makes every bucket empty. The old buckets stay in place until this succeeds,
  // so a failure leaves the table usable at its former size.
  auto *buckets = static_cast<uint64_t *>(qv::rt_calloc(bucket_count, sizeof(uint64_t)));
  if (buckets == nullptr) return false;
  for (uint64_t i = 0; i < table->entry_count; ++i) {
    SchematronKeyTable::Entry &entry = table->entries[i];
    // The mask replaces a modulo and needs a power of two, which holds because sizes start at 16
    // and double: with 32 buckets the mask is 31.
    uint64_t &head = buckets[hash_bytes(entry.token, std::strlen(entry.token)) & (bucket_count - 1)];
    entry.next = head;
    head = i + 1;
  }
  qv::rt_free(table->buckets);
  table->buckets = buckets;
  table->bucket_count = bucket_count;
  return true;
}

// Appends one token; a token that cannot be stored is dropped.
void add_token(SchematronKeyTable *table, const char *bytes, size_t length, QuorvelElement *element) {
  const uint64_t count = table->entry_count;
  // Entries and buckets grow together, so a chain holds one entry on average at most. At 16
  // entries in 16 buckets, both go to 32 before the next token is stored.
  if (count == table->bucket_count) {
    const uint64_t grown = count == 0 ? 16 : count * 2;
    void *block = qv::rt_realloc(table->entries, grown * sizeof(SchematronKeyTable::Entry));
    if (block == nullptr) return;
    table->entries = static_cast<SchematronKeyTable::Entry *>(block);
    // The bucket count is unchanged after a failure here, so the next token finds the table full
    // and tries to grow again.
    if (!rehash(table, grown)) return;
  }
  char *token = qv::rt_strndup(bytes, length);
  if (token == nullptr) return;
  uint64_t &head = table->buckets[hash_bytes(bytes, length) & (table->bucket_count - 1)];
  // The new entry takes over the old chain head as its successor, so chains run from newest to
  // oldest.
  table->entries[count] = SchematronKeyTable::Entry{token, element, head};
  head = count + 1;
  table->entry_count = count + 1;
}

// Splits like an IDREFS value: " a  b " gives "a" and "b", and a text of white space alone adds
// nothing.
void add_tokens(SchematronKeyTable *table, const char *text, QuorvelElement *element) {
  const char *p = text;
  while (*p != '\0') {
    while (*p != '\0' && is_separator(*p)) ++p;
    const char *start = p;
    while (*p != '\0' && !is_separator(*p)) ++p;
    if (p > start) add_token(table, start, static_cast<size_t>(p - start), element);
  }
}

// The string value of an argument; "" when its evaluation fails.
char *argument_string(XPathEvalContext *ctx, const XPathAstNode *arg) {
  // A failed evaluation counts as an empty string, and its message is cleared so that it does not
  // outlive the failure. Null is left to mean that the text itself could not be produced.
  QuorvelXPathResult *value = evaluate_expr(ctx, arg);
  if (value == nullptr) ctx->message[0] = '\0';
  char *text = value != nullptr ? xpath_to_string(value) : qv::rt_strdup("");
  xpath_result_free(value);
  return text;
}

}  // namespace

namespace qv {

// The caller owns the returned table. Null means the table itself could not be allocated; a match
// that fails or yields no node-set gives an empty table instead, which the caller keeps, so the
// expression is not evaluated again.
SchematronKeyTable *sch_key_table_build(const SchematronKey &key, QuorvelDocument *instance,
                                        const SchSimpleContexts *simple) {
  auto *table = static_cast<SchematronKeyTable *>(rt_calloc(1, sizeof(SchematronKeyTable)));
  if (table == nullptr) return nullptr;
  QuorvelNode *const *nodes = nullptr;
  uint64_t count = 0;
  QuorvelXPathResult *matched = nullptr;
  // Nodes already collected for this key are borrowed and `matched` stays null; otherwise `nodes`
  // points into `matched`, which must therefore live until the loop is done.
  if (const SchSimpleRule *collected = simple != nullptr ? sch_simple_context_of(*simple, &key) : nullptr) {
    nodes = collected->nodes;
    count = collected->count;
  } else {
    matched = quorvel_xpath_eval(instance, nullptr, key.match);
    if (matched == nullptr || matched->kind != QUORVEL_XPATH_NODESET || matched->value.nodes == nullptr) {
      xpath_result_free(matched);
      return table;
    }
    nodes = matched->value.nodes->items;
    count = matched->value.nodes->count;
  }
  for (uint64_t i = 0; i < count; ++i) {
    QuorvelNode *node = nodes[i];
    // The marker test comes first because the kind may be read only from a real node.
    if (xpath_item_is_marker(node) || node->kind != QUORVEL_NODE_ELEMENT) continue;
    QuorvelXPathResult *used = quorvel_xpath_eval(instance, node, key.use);
    // An element whose use expression fails is skipped, and the others are still indexed.
    char *text = used != nullptr ? xpath_to_string(used) : nullptr;
    xpath_result_free(used);
    if (text != nullptr) add_tokens(table, text, reinterpret_cast<QuorvelElement *>(node));
    rt_free(text);
  }
  xpath_result_free(matched);
  return table;
}

void sch_key_table_free(SchematronKeyTable *table) {
  if (table == nullptr) return;
  for (uint64_t i = 0; i < table->entry_count; ++i) rt_free(table->entries[i].token);
  rt_free(table->entries);
  rt_free(table->buckets);
  rt_free(table);
}

}  // namespace qv

QuorvelXPathResult *sch_fn_key(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data, int,
                               int) {
  XPathNodeArray *found = xpath_nodeset_new();
  QuorvelXPathResult *result = found != nullptr ? xpath_nodeset_result(found) : nullptr;
  if (result == nullptr) return nullptr;
  auto *context = static_cast<SchematronKeyContext *>(user_data);
  // Without a run context or both arguments the call yields an empty node-set, not an error.
  if (context == nullptr || ctx == nullptr || nargs < 2) return result;
  char *name = argument_string(ctx, args[0]);
  char *value = name != nullptr ? argument_string(ctx, args[1]) : nullptr;
  if (value == nullptr) {
    qv::rt_free(name);
    xpath_result_free(result);
    return nullptr;
  }
  const QuorvelSchematron *schema = context->schema;
  // A slot equal to the key count stands for "no such key". The first key of a given name wins,
  // and an empty name selects none.
  uint64_t slot = schema->key_count;
  if (name[0] != '\0')
    for (uint64_t i = 0; i < schema->key_count && slot == schema->key_count; ++i)
      if (std::strcmp(schema->keys[i].name, name) == 0) slot = i;
  if (slot < schema->key_count && context->tables[slot] == nullptr)
    context->tables[slot] = qv::sch_key_table_build(schema->keys[slot], context->instance, context->simple);
  // An unknown key or a table that could not be built leaves the result empty; in the latter case
  // the slot is still null and the next call tries again.
  const SchematronKeyTable *table = slot < schema->key_count ? context->tables[slot] : nullptr;
  bool failed = false;
  if (table != nullptr && table->bucket_count > 0) {
    const size_t length = std::strlen(value);
    // The value is compared as a whole: "a b" matches nothing, since stored tokens hold no white
    // space, and neither does an empty value.
    for (uint64_t at = table->buckets[hash_bytes(value, length) & (table->bucket_count - 1)]; at != 0 && !failed;
         at = table->entries[at - 1].next) {
      const SchematronKeyTable::Entry &entry = table->entries[at - 1];
      // Different tokens can share a bucket, so the text decides, not the hash.
      if (std::strcmp(entry.token, value) == 0)
        failed = xpath_nodeset_add(found, &entry.element->header) != QUORVEL_OK;
    }
  }
  qv::rt_free(name);
  qv::rt_free(value);
  // Chains yield the newest entry first, so the matches have to be put into document order before
  // they are returned.
  if (failed || xpath_nodeset_sort_doc_order(context->instance, found, 0) != 0) {
    xpath_result_free(result);
    return nullptr;
  }
  return result;
}
