// key(): the per-transform key indexes. An index maps every use value of a
// key name's declarations to the source nodes that have it; it is built
// once, by one iterative walk over the source document, and answers every
// later call with a hash probe per lookup value.
#include "xslt/key_index.h"

#include <cstring>

#include "core/alloc.h"
#include "core/tree_walk.h"
#include "functions/handler_support.h"
#include "core/document.h"
#include "xpath/carrier_text.h"
#include "xpath/conversions.h"
#include "xpath/doc_order.h"
#include "xpath/node_array.h"
#include "xpath/pseudo_node.h"
#include "xslt/engine.h"
#include "xslt/key_declarations.h"
#include "xslt/key_functions.h"
#include "xslt/xslt_compile.h"

namespace {

uint64_t hash_of(const char *text) {
  uint64_t h = 5381;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; ++p) h = h * 33 + *p;
  return h ^ (h >> 29);
}

size_t bucket_of(uint64_t hash, size_t bucket_count) { return static_cast<size_t>(hash & (bucket_count - 1)); }

// Doubles the buckets once the index holds twice as many values; a failed
// growth keeps the old buckets, which still answer correctly.
void grow_if_crowded(XsltKeyIndex *index) {
  if (index->entry_count <= 2 * index->bucket_count) return;
  size_t count = index->bucket_count * 2;
  auto *buckets = static_cast<XsltKeyEntry **>(qv::rt_calloc(count, sizeof(XsltKeyEntry *)));
  if (!buckets) return;
  for (size_t b = 0; b < index->bucket_count; ++b)
    for (XsltKeyEntry *entry = index->buckets[b]; entry;) {
      XsltKeyEntry *next = entry->next;
      XsltKeyEntry **slot = &buckets[bucket_of(entry->hash, count)];
      entry->next = *slot;
      *slot = entry;
      entry = next;
    }
  qv::rt_free(index->buckets);
  index->buckets = buckets;
  index->bucket_count = count;
}

// Evaluates a declaration's use expression at the node and enters its
// values: the string value of each node of a node set, or the string of
// any other value, each whole (white space inside a value is part of the
// key); an empty node set gives the node no key. False when memory runs out.
bool index_node(XsltTransformState *state, XsltKeyIndex *index, const XsltKeyDecl *decl, QuorvelNode *node) {
  QuorvelXPathResult *use = xslt_eval(state, decl->use, node);
  if (!use) return true;
  bool stored = true;
  if (use->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *items = use->value.nodes;
    for (size_t i = 0; items && i < items->count; ++i) {
      if (xpath_item_is_marker(items->items[i])) continue;
      char *text = get_node_text(items->items[i]);
      stored = stored && text && key_index_put(index, text, node);
      qv::rt_free(text);
    }
  } else {
    char *text = xpath_to_string(use);
    stored = text && key_index_put(index, text, node);
    qv::rt_free(text);
  }
  xslt_release_value(use);
  return stored;
}

// Whether the declaration's pattern matches the node, with the prefixes
// bound where the key is declared; its use expression is then evaluated
// with the same bindings (the caller's nested run restores its own).
bool declaration_matches(XsltTransformState *state, const XsltKeyDecl *decl, QuorvelNode *node,
                         QuorvelDocument *document) {
  if (decl->namespaces) state->namespaces = decl->namespaces;
  const XsltMatchPattern *first = decl->alternatives ? decl->alternatives : &decl->pattern;
  QuorvelNode *saved_current = state->current_node;
  state->current_node = node;  // current() within the pattern
  bool matched = xslt_pattern_matches_in(first, node, document, state->namespaces, pattern_eval_with_vars, state) != 0;
  state->current_node = saved_current;
  return matched;
}

// Enters the element's attributes that a declaration of the key matches,
// each under a copy of its node that the index owns (an attribute node is
// made anew by each evaluation). False when memory runs out.
bool index_attributes(XsltTransformState *state, XsltKeyIndex *index, const XsltKeyDeclarations &decls,
                      const QuorvelXPathCompiled *all, QuorvelNode *element) {
  QuorvelXPathResult *attributes = xslt_eval(state, all, element);
  if (!attributes) return !state->failed;
  const XPathNodeArray *items = attributes->kind == QUORVEL_XPATH_NODESET ? attributes->value.nodes : nullptr;
  bool stored = true;
  for (uint64_t i = 0; stored && items && i < items->count; ++i) {
    QuorvelNode *attribute = items->items[i];
    if (xpath_item_is_marker(attribute)) continue;
    QuorvelNode *kept = nullptr;
    for (size_t d = 0; stored && d < decls.count(); ++d) {
      const XsltKeyDecl *decl = decls.decl(d);
      if (!decl->may_match_attributes || !decls.may_match(d, attribute) ||
          !declaration_matches(state, decl, attribute, index->document))
        continue;
      if (!kept) {
        if (!index->attributes && (index->attributes = xpath_nodeset_new()) != nullptr)
          index->attributes->owns_attributes = 1;
        kept = index->attributes ? xpath_pseudo_node_copy(attribute) : nullptr;
        if (kept && xpath_nodeset_add(index->attributes, kept) != QUORVEL_OK) {
          xpath_nodeset_dispose_node(kept);
          kept = nullptr;
        }
        if (!kept) stored = false;
      }
      stored = stored && index_node(state, index, decl, kept);
    }
  }
  xslt_release_value(attributes);
  return stored;
}

// Builds the index over its document. False when memory ran out: a
// partial index would answer wrongly, so it is never used.
bool build_index(XsltTransformState *state, XsltKeyIndex *index) {
  QuorvelDocument *doc = index->document;
  QuorvelNode *document_node = quorvel_document_get_node(doc);
  if (!document_node) return true;
  XsltNestedRun nested(state);
  // The declarations of the name, found once rather than at every node.
  XsltKeyDeclarations decls(state->stylesheet->keys, index->name);
  if (!decls.ok()) return false;
  QuorvelXPathCompiled *all_attributes = nullptr;
  for (size_t d = 0; d < decls.count() && !all_attributes; ++d)
    if (decls.decl(d)->may_match_attributes) {
      all_attributes = quorvel_xpath_compile("@*");
      if (!all_attributes) return false;
    }
  bool stored = true;
  for (QuorvelNode *node = tree_next_preorder(document_node, document_node); stored && node && !state->failed;
       node = tree_next_preorder(node, document_node)) {
    for (size_t d = 0; stored && d < decls.count(); ++d) {
      if (!decls.may_match(d, node)) continue;
      const XsltKeyDecl *decl = decls.decl(d);
      if (declaration_matches(state, decl, node, doc) && !index_node(state, index, decl, node)) stored = false;
    }
    // Attributes follow their element in document order.
    if (stored && all_attributes && node->kind == QUORVEL_NODE_ELEMENT)
      stored = index_attributes(state, index, decls, all_attributes, node);
  }
  quorvel_xpath_compiled_free(all_attributes);
  return stored;
}

void index_free(XsltKeyIndex *index) {
  if (index->buckets)
    for (size_t b = 0; b < index->bucket_count; ++b)
      for (XsltKeyEntry *entry = index->buckets[b]; entry;) {
        XsltKeyEntry *next = entry->next;
        qv::rt_free(entry->value);
        xpath_nodeset_free(entry->nodes);
        qv::rt_free(entry);
        entry = next;
      }
  qv::rt_free(index->buckets);
  if (index->attributes) xpath_nodeset_free(index->attributes);
  qv::rt_free(index->name);
  qv::rt_free(index);
}

// The index of the name, built now when the stylesheet declares the key;
// NULL when there is none (*memory_out set when it could not be built).
bool key_declared(const XsltTransformState *state, const char *name) {
  for (const XsltKeyDecl *decl = state->stylesheet ? state->stylesheet->keys : nullptr; decl; decl = decl->next)
    if (xslt_key_decl_usable(decl, name)) return true;
  return false;
}

XsltKeyIndex *index_for(XsltTransformState *state, const char *name, QuorvelDocument *document, bool *memory_out) {
  XsltKeyIndex **tail = &state->key_indexes;
  for (; *tail; tail = &(*tail)->next)
    if ((*tail)->document == document && std::strcmp((*tail)->name, name) == 0) return *tail;
  if (!key_declared(state, name) || !document) return nullptr;
  auto *index = static_cast<XsltKeyIndex *>(qv::rt_calloc(1, sizeof(XsltKeyIndex)));
  if (index) {
    index->document = document;
    index->name = qv::rt_strdup(name);
    index->buckets = static_cast<XsltKeyEntry **>(qv::rt_calloc(kXsltKeyBuckets, sizeof(XsltKeyEntry *)));
    index->bucket_count = kXsltKeyBuckets;
  }
  if (!index || !index->name || !index->buckets) {
    if (index) index_free(index);
    *memory_out = true;
    return nullptr;
  }
  // Listed before it is built, so that a use expression asking for the
  // same key meets this index instead of building another. The index
  // outlives the instruction list that asked for it, and so does the
  // document it covers.
  *tail = index;
  xslt_fragments_escape(state);
  if (build_index(state, index)) return index;
  for (XsltKeyIndex **link = &state->key_indexes; *link; link = &(*link)->next)
    if (*link == index) {
      *link = index->next;
      break;
    }
  index_free(index);
  *memory_out = true;
  return nullptr;
}

bool append_matches(const XsltKeyIndex *index, const char *value, XPathNodeArray *out, bool *memory_out) {
  uint64_t hash = hash_of(value);
  for (const XsltKeyEntry *entry = index->buckets[bucket_of(hash, index->bucket_count)]; entry;
       entry = entry->next) {
    if (entry->hash != hash || std::strcmp(entry->value, value) != 0) continue;
    const XPathNodeArray *nodes = entry->nodes;
    if (nodes->count == 0) return false;
    if (xpath_nodeset_reserve(out, out->count + nodes->count) != QUORVEL_OK) {
      *memory_out = true;
      return false;
    }
    std::memcpy(out->items + out->count, nodes->items, nodes->count * sizeof(QuorvelNode *));
    out->count += nodes->count;
    return true;
  }
  return false;
}

// Keeps the nodes that are `top` or have it as an ancestor, in their order.
void keep_under(XPathNodeArray *nodes, QuorvelNode *top) {
  size_t kept = 0;
  for (size_t i = 0; i < nodes->count; ++i) {
    QuorvelNode *node = nodes->items[i];
    bool under = false;
    for (QuorvelNode *up = node; up && !under; up = quorvel_node_parent(up)) under = up == top;
    if (under) nodes->items[kept++] = node;
  }
  nodes->count = kept;
}

XsltTransformState *state_of(XPathEvalContext *ctx, void *user_data) {
  return static_cast<XsltTransformState *>(user_data ? user_data : ctx->function_data);
}

}  // namespace

bool key_index_put(XsltKeyIndex *index, const char *value, QuorvelNode *node) {
  uint64_t hash = hash_of(value);
  XsltKeyEntry **bucket = &index->buckets[bucket_of(hash, index->bucket_count)];
  for (XsltKeyEntry *entry = *bucket; entry; entry = entry->next)
    if (entry->hash == hash && std::strcmp(entry->value, value) == 0) {
      // A node met twice in a row (two tokens or values alike) is kept once.
      if (entry->nodes->count > 0 && entry->nodes->items[entry->nodes->count - 1] == node) return true;
      return xpath_nodeset_add_fast(entry->nodes, node) == QUORVEL_OK;
    }
  auto *entry = static_cast<XsltKeyEntry *>(qv::rt_calloc(1, sizeof(XsltKeyEntry)));
  if (!entry) return false;
  entry->value = qv::rt_strdup(value);
  entry->nodes = xpath_nodeset_new();
  if (!entry->value || !entry->nodes || xpath_nodeset_add_fast(entry->nodes, node) != QUORVEL_OK) {
    qv::rt_free(entry->value);
    if (entry->nodes) xpath_nodeset_free(entry->nodes);
    qv::rt_free(entry);
    return false;
  }
  entry->hash = hash;
  entry->next = *bucket;
  *bucket = entry;
  ++index->entry_count;
  grow_if_crowded(index);
  return true;
}

void xslt_keys_free(XsltTransformState *state) {
  if (!state) return;
  for (XsltKeyIndex *index = state->key_indexes; index;) {
    XsltKeyIndex *next = index->next;
    index_free(index);
    index = next;
  }
  state->key_indexes = nullptr;
}

QuorvelXPathResult *xslt_fn_key(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data, int,
                                int) {
  XsltTransformState *state = state_of(ctx, user_data);
  if (!state) return fn_nodeset_result(nullptr);
  char *written = nullptr;
  if (!fn_eval_string(ctx, args, nargs, 0, &written)) return nullptr;
  char *name = xslt_expanded_name_in(ctx->namespaces, written);
  qv::rt_free(written);
  if (!name) {
    xpath_context_error(ctx, "key(): out of memory");
    return nullptr;
  }
  if (!key_declared(state, name)) {
    xpath_context_error(ctx, "XTDE1260: key(): no xsl:key is named \"%s\"", name);
    std::memcpy(ctx->error_code, "XTDE1260", 9);
    qv::rt_free(name);
    return nullptr;
  }
  bool memory_out = false;
  // key($name, $value, $top): only nodes at or under $top.
  QuorvelXPathResult *top_argument = nargs > 2 ? fn_eval_arg(ctx, args, nargs, 2) : nullptr;
  QuorvelNode *top = top_argument ? fn_first_item(top_argument) : nullptr;
  if (nargs > 2 && (!top || xpath_item_is_marker(top) || top->kind == QUORVEL_NODE_ITEM)) {
    if (top_argument) xpath_context_error(ctx, "XPTY0004: key(): the third argument is not a node");
    xpath_result_free(top_argument);
    qv::rt_free(name);
    return nullptr;
  }
  // The document of the context node (or of $top): key() in a for-each
  // over a document read by document() looks there.
  QuorvelDocument *document = xslt_node_document(top ? top : ctx->context_node, state->source_document);
  XsltKeyIndex *index = *name ? index_for(state, name, document, &memory_out) : nullptr;
  qv::rt_free(name);
  if (memory_out) {
    xpath_result_free(top_argument);
    xpath_context_error(ctx, "key(): out of memory");
    return nullptr;
  }
  QuorvelXPathResult *lookup = index ? fn_eval_arg(ctx, args, nargs, 1) : nullptr;
  if (!lookup) {
    xpath_result_free(top_argument);
    return index ? nullptr : fn_nodeset_result(nullptr);
  }
  XPathNodeArray *found = xpath_nodeset_new();
  memory_out = found == nullptr;
  // Each value's nodes are held in document order, once each: the answer
  // needs sorting only when several values contributed.
  size_t values_found = 0;
  if (found) {
    if (lookup->kind == QUORVEL_XPATH_NODESET && lookup->value.nodes) {
      const XPathNodeArray *items = lookup->value.nodes;
      for (size_t i = 0; i < items->count && !memory_out; ++i) {
        if (xpath_item_is_marker(items->items[i])) continue;
        char *text = get_node_text(items->items[i]);
        if (!text) memory_out = true;
        else values_found += append_matches(index, text, found, &memory_out) ? 1 : 0;
        qv::rt_free(text);
      }
    } else {
      char *text = xpath_to_string(lookup);
      if (!text) memory_out = true;
      else values_found += append_matches(index, text, found, &memory_out) ? 1 : 0;
      qv::rt_free(text);
    }
  }
  xpath_result_free(lookup);
  if (found && top && top->kind != QUORVEL_NODE_DOCUMENT) keep_under(found, top);
  xpath_result_free(top_argument);
  if (!memory_out && values_found > 1 && found->count > 1 &&
      xpath_nodeset_sort_doc_order(document, found, 0) != 0)
    memory_out = true;
  if (memory_out) {
    if (found) xpath_nodeset_free(found);
    xpath_context_error(ctx, "key(): out of memory");
    return nullptr;
  }
  return fn_nodeset_result(found);
}
