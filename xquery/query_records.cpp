// Appending to the arrays of a compiled query, one element at a time.
#include "core/alloc.h"
#include "xquery/query.h"

namespace {

template <typename T>
bool append_one(T *&array, uint64_t &count, const T &value) {
  auto *grown = static_cast<T *>(qv::rt_realloc(array, static_cast<size_t>(count + 1) * sizeof(T)));
  if (!grown) return false;
  array = grown;
  array[count++] = value;
  return true;
}

}  // namespace

bool xq_append_declaration(QuorvelXQuery *query, const XQueryPrologDecl &declaration) {
  return append_one(query->declarations, query->declaration_count, declaration);
}

bool xq_append_clause(QuorvelXQuery *query, const XQueryClause &clause) {
  return append_one(query->clauses, query->clause_count, clause);
}

bool xq_append_order_key(QuorvelXQuery *query, const XQueryOrderSpec &key) {
  return append_one(query->order_keys, query->order_key_count, key);
}

bool xq_append_group_key(QuorvelXQuery *query, char *name, XPathAstNode *key) {
  // The two arrays grow in step: the names first, then the keys; the count
  // moves only when both hold the new element.
  uint64_t count = query->group_key_count;
  auto *names = static_cast<char **>(qv::rt_realloc(query->group_names, static_cast<size_t>(count + 1) * sizeof(char *)));
  if (!names) return false;
  query->group_names = names;
  auto *keys = static_cast<XPathAstNode **>(
      qv::rt_realloc(query->group_keys, static_cast<size_t>(count + 1) * sizeof(XPathAstNode *)));
  if (!keys) return false;
  query->group_keys = keys;
  names[count] = name;
  keys[count] = key;
  query->group_key_count = count + 1;
  return true;
}
