// key(): the per-transform key indexes. An index maps every use value of a
// key name's declarations to the source nodes that have it; it is built
// once, by one iterative walk over the source document, and answers every
// later call with a hash probe per lookup value.
#include "xslt/run/key_index.h"

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/tree/element_index.h"
#include "core/tree/tree_walk.h"
#include "functions/support/handler_support.h"
#include "core/records/document.h"
#include "xpath/front/ast.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/index/doc_order.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xslt/model/engine.h"
#include "xslt/run/grouping_keys.h"
#include "xslt/compile/key_declarations.h"
#include "xslt/run/key_functions.h"
#include "xslt/compile/xslt_compile.h"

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

constexpr std::string_view kNaNComparison = "nNaN";

// A string's comparison text when every value compares as a string.
char *string_comparison_of(const char *text) {
  size_t length = std::strlen(text);
  auto *out = static_cast<char *>(qv::rt_alloc(length + 2));
  if (!out) return nullptr;
  out[0] = 's';
  std::memcpy(out + 1, text, length + 1);
  return out;
}

// Hands `enter` the comparison text of each key value the result holds:
// under a version below 2.0 the string value of each node, or of the whole
// result; otherwise each atomized value compared by type (numbers by value,
// untyped values as strings), or the whole sequence as one value for a
// composite key. NaN, equal to nothing, is left out. False when memory ran
// out or `enter` said so.
template <typename Enter>
bool each_key_value(const XsltKeyIndex *index, const QuorvelXPathResult *value, Enter enter) {
  if (index->strings) {
    auto enter_string = [&](char *text) {
      char *comparison = text ? string_comparison_of(text) : nullptr;
      qv::rt_free(text);
      bool entered = comparison && enter(comparison);
      qv::rt_free(comparison);
      return entered;
    };
    if (value->kind != QUORVEL_XPATH_NODESET) return enter_string(xpath_to_string(value));
    const XPathNodeArray *items = value->value.nodes;
    for (size_t i = 0; items && i < items->count; ++i)
      if (!xpath_item_is_marker(items->items[i]) && !enter_string(get_node_text(items->items[i]))) return false;
    return true;
  }
  GroupingKeyValues values;
  if (!values.read(value, index->collation)) return false;
  if (index->composite) {
    if (values.count() == 0) return true;
    char *joined = values.joined_comparison();
    bool entered = joined && enter(joined);
    qv::rt_free(joined);
    return entered;
  }
  for (size_t i = 0; i < values.count(); ++i)
    if (values.comparison(i) != kNaNComparison && !enter(values.comparison(i))) return false;
  return true;
}

// Evaluates a declaration's use expression (or its content) at the node
// and enters its values; an empty sequence gives the node no key. False
// when memory runs out.
bool index_node(XsltTransformState *state, XsltKeyIndex *index, const XsltKeyDecl *decl, QuorvelNode *node) {
  QuorvelXPathResult *use =
      decl->use ? xslt_eval(state, decl->use, node) : xslt_capture_sequence(state, decl->body, node, true);
  if (!use) return true;
  bool stored = each_key_value(index, use, [&](const char *comparison) { return key_index_put(index, comparison, node); });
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

// Enters the element's attributes or namespace nodes (`axis` selects them)
// that a declaration of the key matches, each under a copy of its node
// that the index owns (such a node is made anew by each evaluation). False
// when memory runs out.
bool index_pseudo_nodes(XsltTransformState *state, XsltKeyIndex *index, const XsltKeyDeclarations &decls,
                        const QuorvelXPathCompiled *axis, bool XsltKeyDecl::*may_match, QuorvelNode *element) {
  QuorvelXPathResult *found = xslt_eval(state, axis, element);
  if (!found) return !state->failed;
  const XPathNodeArray *items = found->kind == QUORVEL_XPATH_NODESET ? found->value.nodes : nullptr;
  bool stored = true;
  for (uint64_t i = 0; stored && items && i < items->count; ++i) {
    QuorvelNode *pseudo = items->items[i];
    if (xpath_item_is_marker(pseudo)) continue;
    QuorvelNode *kept = nullptr;
    for (size_t d = 0; stored && d < decls.count(); ++d) {
      const XsltKeyDecl *decl = decls.decl(d);
      if (!(decl->*may_match) || !decls.may_match(d, pseudo) ||
          !declaration_matches(state, decl, pseudo, index->document))
        continue;
      if (!kept) {
        if (!index->attributes && (index->attributes = xpath_nodeset_new()) != nullptr)
          index->attributes->owns_attributes = index->attributes->owns_namespaces = 1;
        kept = index->attributes ? xpath_pseudo_node_copy(pseudo) : nullptr;
        if (kept && xpath_nodeset_add(index->attributes, kept) != QUORVEL_OK) {
          xpath_nodeset_dispose_node(kept);
          kept = nullptr;
        }
        if (!kept) stored = false;
      }
      stored = stored && index_node(state, index, decl, kept);
    }
  }
  xslt_release_value(found);
  return stored;
}

// The expression selecting the nodes of an axis when a declaration of the
// key may match them; NULL otherwise (*failed set when it did not compile).
QuorvelXPathCompiled *axis_if_matched(const XsltKeyDeclarations &decls, bool XsltKeyDecl::*may_match,
                                      const char *axis, bool *failed) {
  for (size_t d = 0; d < decls.count(); ++d)
    if (decls.decl(d)->*may_match) {
      QuorvelXPathCompiled *compiled = quorvel_xpath_compile(axis);
      *failed = *failed || compiled == nullptr;
      return compiled;
    }
  return nullptr;
}

void candidates_free(XsltKeyCandidates *candidates) {
  if (!candidates) return;
  xpath_nodeset_free(candidates->nodes);
  qv::rt_free(candidates);
}

bool candidates_list(const XsltKeyCandidates *candidates, uint8_t length, uint16_t hash) {
  for (uint32_t n = 0; n < candidates->name_count; ++n)
    if (candidates->lengths[n] == length && candidates->hashes[n] == hash) return true;
  return false;
}

// The kept candidates of the document when they hold every element the
// declarations may match; NULL otherwise.
XsltKeyCandidates *candidates_covering(XsltTransformState *state, const QuorvelDocument *doc,
                                       const XsltKeyDeclarations &decls) {
  XsltKeyCandidates *kept = state->key_candidates;
  if (!kept || kept->document != doc) return nullptr;
  bool covered = decls.each_name([&](uint8_t length, uint16_t hash) { return candidates_list(kept, length, hash); });
  return covered ? kept : nullptr;
}

// An empty candidate list for the declarations' names; NULL when they list
// too many names or memory runs out (the build then keeps no list).
XsltKeyCandidates *candidates_new(QuorvelDocument *doc, const XsltKeyDeclarations &decls) {
  auto *candidates = static_cast<XsltKeyCandidates *>(qv::rt_calloc(1, sizeof(XsltKeyCandidates)));
  if (!candidates) return nullptr;
  candidates->document = doc;
  bool fits = decls.each_name([&](uint8_t length, uint16_t hash) {
    if (candidates_list(candidates, length, hash)) return true;
    if (candidates->name_count == kXsltCandidateNamesMax) return false;
    candidates->lengths[candidates->name_count] = length;
    candidates->hashes[candidates->name_count++] = hash;
    return true;
  });
  candidates->nodes = fits ? xpath_nodeset_new() : nullptr;
  if (!candidates->nodes) {
    qv::rt_free(candidates);
    return nullptr;
  }
  return candidates;
}

// Makes the candidates the state's kept list, releasing any earlier one.
void candidates_keep(XsltTransformState *state, XsltKeyCandidates *candidates) {
  if (state->key_candidates != candidates) candidates_free(state->key_candidates);
  state->key_candidates = candidates;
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
  bool failed = false;
  QuorvelXPathCompiled *all_attributes = axis_if_matched(decls, &XsltKeyDecl::may_match_attributes, "@*", &failed);
  QuorvelXPathCompiled *all_namespaces =
      axis_if_matched(decls, &XsltKeyDecl::may_match_namespaces, "namespace::*", &failed);
  bool stored = !failed;
  auto visit = [&](QuorvelNode *node) {
    bool candidate = false;
    for (size_t d = 0; stored && d < decls.count(); ++d) {
      if (!decls.may_match(d, node)) continue;
      candidate = true;
      const XsltKeyDecl *decl = decls.decl(d);
      if (declaration_matches(state, decl, node, doc) && !index_node(state, index, decl, node)) stored = false;
    }
    // Namespace nodes, then attributes, follow their element in document order.
    if (stored && all_namespaces && node->kind == QUORVEL_NODE_ELEMENT)
      stored = index_pseudo_nodes(state, index, decls, all_namespaces, &XsltKeyDecl::may_match_namespaces, node);
    if (stored && all_attributes && node->kind == QUORVEL_NODE_ELEMENT)
      stored = index_pseudo_nodes(state, index, decls, all_attributes, &XsltKeyDecl::may_match_attributes, node);
    return candidate;
  };
  // Keys that match elements by name alone share one walk of the document:
  // the first lists the elements it visits, the later ones visit those.
  const bool by_name = stored && !all_attributes && !all_namespaces && decls.names_only();
  if (XsltKeyCandidates *kept = by_name ? candidates_covering(state, doc, decls) : nullptr) {
    // Held apart while in use: a use expression may build another key.
    state->key_candidates = nullptr;
    const XPathNodeArray *nodes = kept->nodes;
    for (size_t i = 0; stored && i < nodes->count && !state->failed; ++i) visit(nodes->items[i]);
    if (state->key_candidates) candidates_free(kept);
    else state->key_candidates = kept;
  } else {
    XsltKeyCandidates *listed = by_name ? candidates_new(doc, decls) : nullptr;
    auto visit_listed = [&](QuorvelNode *node) {
      if (visit(node) && listed && xpath_nodeset_add_fast(listed->nodes, node) != QUORVEL_OK) {
        candidates_free(listed);
        listed = nullptr;
      }
      return stored && !state->failed;
    };
    bool walked = true;
    if (by_name) {
      // Only elements can match: the walk passes over every other node. A
      // temporary tree may hold several elements at its top.
      auto enter = [&](QuorvelElement *element) { return visit_listed(&element->header); };
      for (QuorvelNode *top = quorvel_node_first_child_internal(document_node); top && walked;
           top = quorvel_node_get_next_sibling(top))
        if (top->kind == QUORVEL_NODE_ELEMENT)
          walked = walk_element_subtree(reinterpret_cast<QuorvelElement *>(top), enter, [](QuorvelElement *) {});
    } else {
      QuorvelNode *node = tree_next_preorder(document_node, document_node);
      for (; node && visit_listed(node); node = tree_next_preorder(node, document_node)) {
      }
      walked = node == nullptr;
    }
    // Only a list of the whole document is kept.
    if (listed && (!walked || !stored || state->failed)) {
      candidates_free(listed);
      listed = nullptr;
    }
    if (listed) candidates_keep(state, listed);
  }
  quorvel_xpath_compiled_free(all_attributes);
  quorvel_xpath_compiled_free(all_namespaces);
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
    // The declarations of a name agree on these (checked when compiled).
    for (const XsltKeyDecl *decl = state->stylesheet->keys; decl; decl = decl->next) {
      if (!xslt_key_decl_usable(decl, name)) continue;
      index->strings = index->strings || decl->backwards_compatible;
      index->composite = index->composite || decl->composite;
      if (decl->collation) collation_from_uri(decl->collation, &index->collation);
    }
  }
  if (!index || !index->name || !index->buckets) {
    if (index) index_free(index);
    *memory_out = true;
    return nullptr;
  }
  // Listed before it is built, so that a match pattern or use expression
  // asking for the same key meets this index and finds the circle. The
  // index outlives the instruction list that asked for it, and so does the
  // document it covers.
  *tail = index;
  xslt_fragments_escape(state);
  index->building = true;
  bool built = build_index(state, index);
  index->building = false;
  if (built) return index;
  for (XsltKeyIndex **link = &state->key_indexes; *link; link = &(*link)->next)
    if (*link == index) {
      *link = index->next;
      break;
    }
  index_free(index);
  *memory_out = true;
  return nullptr;
}

bool append_matches(const XsltKeyIndex *index, const char *value, XPathNodeArray *out, bool first_only,
                    bool *memory_out) {
  uint64_t hash = hash_of(value);
  for (const XsltKeyEntry *entry = index->buckets[bucket_of(hash, index->bucket_count)]; entry;
       entry = entry->next) {
    if (entry->hash != hash || std::strcmp(entry->value, value) != 0) continue;
    const XPathNodeArray *nodes = entry->nodes;
    if (nodes->count == 0) return false;
    const size_t taken = first_only ? 1 : nodes->count;
    if (xpath_nodeset_reserve(out, out->count + taken) != QUORVEL_OK) {
      *memory_out = true;
      return false;
    }
    std::memcpy(out->items + out->count, nodes->items, taken * sizeof(QuorvelNode *));
    out->count += taken;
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
  candidates_free(state->key_candidates);
  state->key_candidates = nullptr;
  qv::rt_free(state->key_last_written);
  state->key_last_written = nullptr;
  state->key_last_index = nullptr;
}

namespace {

// The key name written as a literal without a prefix (whose expanded name
// the namespaces in scope do not change); NULL for any other argument.
const char *unprefixed_literal(XPathAstNode **args, size_t nargs) {
  const XPathAstNode *arg = nargs > 0 ? args[0] : nullptr;
  if (arg == nullptr || arg->kind != XPATH_AST_STRING || arg->text == nullptr) return nullptr;
  return std::strpbrk(arg->text, ":{") == nullptr ? arg->text : nullptr;
}

// Remembers the index the literal found, for the next call that writes it.
void remember_lookup(XsltTransformState *state, const char *literal, XsltKeyIndex *index) {
  if (!state->key_last_written || std::strcmp(state->key_last_written, literal) != 0) {
    qv::rt_free(state->key_last_written);
    state->key_last_written = qv::rt_strdup(literal);
  }
  state->key_last_index = state->key_last_written ? index : nullptr;
}

}  // namespace

namespace {

// key()'s answer; with `first_only` only its first node in document order
// (the nodes of each value are in document order, so the first of each is
// enough), with nothing copied from the index.
QuorvelXPathResult *key_lookup(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data,
                               bool first_only) {
  XsltTransformState *state = state_of(ctx, user_data);
  if (!state) return fn_nodeset_result(nullptr);
  // The name of the last call's literal is known to be declared and
  // expanded already: a run of calls naming the same key skips both.
  const char *literal = unprefixed_literal(args, nargs);
  XsltKeyIndex *remembered = literal && state->key_last_index && std::strcmp(state->key_last_written, literal) == 0
                                 ? state->key_last_index
                                 : nullptr;
  char *name = nullptr;
  if (!remembered) {
    char *written = nullptr;
    if (!fn_eval_string(ctx, args, nargs, 0, &written)) return nullptr;
    name = xslt_expanded_name_in(ctx->namespaces, written);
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
  }
  const char *expanded = remembered ? remembered->name : name;
  if (nargs < 3 && ctx->context_node == nullptr) {
    // Without $top the context node's tree is searched: there must be one.
    xpath_context_error(ctx, "XTDE1270: key(): there is no context node to search from");
    std::memcpy(ctx->error_code, "XTDE1270", 9);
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
  XsltKeyIndex *index = remembered && remembered->document == document ? remembered
                        : *expanded                                   ? index_for(state, expanded, document, &memory_out)
                                                                      : nullptr;
  if (index && index->building) {
    // The key's own match or use, or a global variable they read, asks
    // for the key while it is being built.
    xslt_fail(state, "XTDE0640: key(): the key \"%s\" is needed to build itself", expanded);
    xpath_context_error(ctx, "%s", state->message);
    std::memcpy(ctx->error_code, "XTDE0640", 9);
    qv::rt_free(name);
    xpath_result_free(top_argument);
    return nullptr;
  }
  if (index && literal) remember_lookup(state, literal, index);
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
  if (found && !each_key_value(index, lookup, [&](const char *comparison) {
        values_found += append_matches(index, comparison, found, first_only, &memory_out) ? 1 : 0;
        return !memory_out;
      }))
    memory_out = true;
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

}  // namespace

QuorvelXPathResult *xslt_fn_key(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data, int,
                                int) {
  return key_lookup(ctx, args, nargs, user_data, false);
}

QuorvelXPathResult *xslt_key_first(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *user_data) {
  // With $top the first nodes of the values may lie outside it: the whole
  // answer is looked up and cut.
  QuorvelXPathResult *found = key_lookup(ctx, args, nargs, user_data, nargs < 3);
  if (found && found->kind == QUORVEL_XPATH_NODESET && found->value.nodes && found->value.nodes->count > 1)
    found->value.nodes->count = 1;
  return found;
}
