// Join tables of an evaluation context: per (predicate, context node, axis,
// node test), the candidates of the step in axis order and the string
// values of the predicate's relative path for each, sorted by value, so
// that an evaluation of the predicate becomes a binary search per wanted
// string.
#include "xpath/index/join_index.h"
#include "xpath/index/map_index.h"
#include "xpath/index/child_positions.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/records/node.h"
#include "xpath/context/axes.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/conversions.h"
#include "xpath/values/duration_time.h"
#include "xpath/index/join_shape.h"
#include "xpath/values/node_array.h"
#include "xpath/values/pseudo_node.h"
#include "xpath/values/result.h"

namespace {

std::atomic<uint64_t> g_join_answers{0};

// One string value of one candidate; a candidate with several values has
// one posting per distinct value.
struct JoinPosting {
  char *text;  // heap
  uint64_t candidate;
};

struct JoinTable {
  QuorvelNode **candidates;
  uint64_t candidate_count;
  JoinPosting *postings;  // NULL: not built
  uint64_t posting_count;
};

struct JoinEntry {
  const XPathAstNode *predicate;  // NULL: free slot
  const XPathAstNode *test;
  QuorvelNode *context;
  QuorvelDocument *document;      // the context's document, whose counter is the stamp
  // The bindings name tests are read with: a context lent to several
  // evaluations (an XSLT run) may evaluate one tree under several sets.
  const QuorvelXPathNamespaceSet *namespaces;
  const char *default_namespace;
  uint32_t axis;
  uint32_t stamp;    // the document's mutation counter when seen or built
  // What the table's content depends on besides the context node: the node
  // test and the relative path, hashed. A context that outlives a tree (a
  // caller evaluating one expression after another on it) may meet a new
  // tree at a freed tree's addresses; the signature tells them apart.
  uint64_t signature;
  bool seen;         // a filter's set met once: the next meeting builds
  bool refused;      // values the table cannot hold: never built again
  JoinTable table;
};

// A table whose values would hold more bytes than this is not built (a
// predicate like `[. = $x]` over nested elements copies each element's
// whole text): the scan answers without holding them all at once.
constexpr uint64_t kMaxTableBytes = 64ull << 20;

// Keys beyond this many are not recorded: a predicate met under that many
// distinct context nodes is no loop over one candidate set.
constexpr uint64_t kMaxEntries = 1u << 16;

}  // namespace

// The step a slot of the sighting array saw last: the predicate, its step's
// node test and axis, and the context node.
struct JoinSighting {
  const XPathAstNode *predicate;
  const XPathAstNode *test;
  QuorvelNode *context;
  uint32_t axis;
};

inline constexpr size_t kSightingSlots = 64;
static_assert(kSightingSlots == 64, "the sighting hash keeps six bits");

struct XPathJoinCache {
  JoinEntry *slots;
  uint64_t slot_count;  // a power of two, or 0
  uint64_t used;
  // By predicate address, two slots for each: steps evaluated in turn (two
  // joins in one loop body) keep their own sightings even when their
  // addresses hash alike.
  JoinSighting sightings[kSightingSlots];
  XPathMapIndexCache *map_indexes;
  XPathChildPositions *child_positions;
};

namespace {

void drop_table(JoinTable *table) {
  for (uint64_t i = 0; i < table->posting_count; ++i) qv::rt_free(table->postings[i].text);
  qv::rt_free(table->postings);
  qv::rt_free(table->candidates);
  *table = JoinTable{};
}

uint64_t slot_hash(const XPathAstNode *predicate, const QuorvelNode *context) {
  uint64_t h = reinterpret_cast<uintptr_t>(predicate) * 0x9E3779B97F4A7C15ull;
  h ^= reinterpret_cast<uintptr_t>(context) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  return h ^ (h >> 29);
}

struct JoinKey {
  const XPathAstNode *predicate;
  const XPathAstNode *test;
  QuorvelNode *context;
  QuorvelDocument *document;
  uint32_t axis;
  const QuorvelXPathNamespaceSet *namespaces;
  const char *default_namespace;
};

bool same_key(const JoinEntry &e, const JoinKey &key) {
  return e.predicate == key.predicate && e.context == key.context && e.test == key.test && e.axis == key.axis &&
         e.document == key.document && e.namespaces == key.namespaces && e.default_namespace == key.default_namespace;
}

// Doubles the slot array (or makes the first one); false when memory runs out.
bool grow(XPathJoinCache *cache) {
  uint64_t count = cache->slot_count ? cache->slot_count * 2 : 16;
  auto *slots = static_cast<JoinEntry *>(qv::rt_calloc(count, sizeof(JoinEntry)));
  if (slots == nullptr) return false;
  for (uint64_t i = 0; i < cache->slot_count; ++i) {
    const JoinEntry &e = cache->slots[i];
    if (e.predicate == nullptr) continue;
    uint64_t s = slot_hash(e.predicate, e.context) & (count - 1);
    while (slots[s].predicate != nullptr) s = (s + 1) & (count - 1);
    slots[s] = e;
  }
  qv::rt_free(cache->slots);
  cache->slots = slots;
  cache->slot_count = count;
  return true;
}

// The entry of the key, added when absent; NULL when it cannot be added.
// The entry of the key; NULL when absent.
JoinEntry *find_entry(XPathEvalContext *ctx, const JoinKey &key) {
  XPathJoinCache *cache = ctx->join_cache;
  if (cache == nullptr || cache->slot_count == 0) return nullptr;
  uint64_t mask = cache->slot_count - 1;
  for (uint64_t s = slot_hash(key.predicate, key.context) & mask; cache->slots[s].predicate != nullptr;
       s = (s + 1) & mask)
    if (same_key(cache->slots[s], key)) return &cache->slots[s];
  return nullptr;
}

// The context's cache, made on first use; NULL when memory runs out.
XPathJoinCache *cache_of(XPathEvalContext *ctx) {
  if (ctx->join_cache == nullptr)
    ctx->join_cache = static_cast<XPathJoinCache *>(qv::rt_calloc(1, sizeof(XPathJoinCache)));
  return ctx->join_cache;
}

JoinEntry *find_or_add(XPathEvalContext *ctx, const JoinKey &key) {
  if (JoinEntry *found = find_entry(ctx, key)) return found;
  XPathJoinCache *cache = cache_of(ctx);
  if (cache == nullptr || cache->used >= kMaxEntries) return nullptr;
  if ((cache->used + 1) * 2 > cache->slot_count && !grow(cache)) return nullptr;
  uint64_t mask = cache->slot_count - 1;
  uint64_t s = slot_hash(key.predicate, key.context) & mask;
  while (cache->slots[s].predicate != nullptr) s = (s + 1) & mask;
  JoinEntry &e = cache->slots[s];
  e = JoinEntry{};
  e.predicate = key.predicate;
  e.test = key.test;
  e.context = key.context;
  e.document = key.document;
  e.axis = key.axis;
  e.namespaces = key.namespaces;
  e.default_namespace = key.default_namespace;
  ++cache->used;
  return &e;
}

// The evaluation state a nested evaluation may change, put back afterwards
// so that the ordinary evaluation that may follow starts from the same state.
class SavedState {
 public:
  explicit SavedState(XPathEvalContext *ctx)
      : ctx_(ctx), node_(ctx->context_node), item_(ctx->context_item), position_(ctx->position), size_(ctx->size) {
    std::memcpy(message_, ctx->message, sizeof message_);
    std::memcpy(code_, ctx->error_code, sizeof code_);
  }
  ~SavedState() {
    ctx_->context_node = node_;
    ctx_->context_item = item_;
    ctx_->position = position_;
    ctx_->size = size_;
    std::memcpy(ctx_->message, message_, sizeof message_);
    std::memcpy(ctx_->error_code, code_, sizeof code_);
  }
  SavedState(const SavedState &) = delete;
  SavedState &operator=(const SavedState &) = delete;

 private:
  XPathEvalContext *ctx_;
  QuorvelNode *node_;
  void *item_;
  uint64_t position_, size_;
  char message_[sizeof(XPathEvalContext::message)];
  char code_[sizeof(XPathEvalContext::error_code)];
};

// The expression's value with `node` as the context node (state restored).
QuorvelXPathResult *evaluate_at(XPathEvalContext *ctx, const XPathAstNode *expression, QuorvelNode *node) {
  SavedState saved(ctx);
  ctx->context_node = node;
  ctx->context_item = node;
  ctx->position = 1;
  ctx->size = 1;
  return evaluate_expr(ctx, expression);
}

// A tree node, not a marker, pseudo-node or typed item.
bool is_tree_node(const QuorvelNode *item) {
  return !xpath_item_is_marker(item) && item->kind != QUORVEL_NODE_ATTRIBUTE &&
         item->kind != QUORVEL_NODE_NAMESPACE && item->kind != QUORVEL_NODE_ITEM;
}

// A node whose string value general comparison compares bytewise: a tree
// node or an attribute or namespace pseudo-node.
bool compares_as_text(const QuorvelNode *item) {
  return !xpath_item_is_marker(item) && item->kind != QUORVEL_NODE_ITEM;
}

// The text an item of the other side is compared by, as a new string, when
// the comparison with a node's string value is bytewise: a node's string
// value, an xs:untypedAtomic item (an atomized node, as distinct-values
// gives), or a plain string item that does not read as a time (two texts
// that both read as times compare as times). NULL with *usable false for
// any other item, NULL with *usable true when memory runs out.
char *wanted_text(const QuorvelNode *item, bool *usable) {
  *usable = !xpath_item_is_marker(item);
  if (!*usable) return nullptr;
  if (item->kind != QUORVEL_NODE_ITEM) return get_node_text(item);
  const char *text = reinterpret_cast<const XPathItemCarrier *>(item)->text;
  double day, utc;
  *usable = text != nullptr && (carrier_letter(text) == kCarrierUntypedAtomic ||
                                (carrier_letter(text) == 0 &&
                                 quorvel_time_norm_seconds(carrier_text_value(text), &day, &utc) == 0));
  return *usable ? qv::rt_strdup(carrier_text_value(text)) : nullptr;
}

// A value of the relative path that an untyped text item would read as a
// typed one (a text beginning with the carrier marks): such a table is not
// built.
bool plain_value(const char *text) { return text[0] != kCarrierMark && text[0] != kCarrierPlainMark; }

// The strings the other side stands for, as general comparison reads them
// against a set of nodes: a string as itself; a set of nodes as each node's
// string value. Anything else (numbers and booleans compare otherwise,
// typed items by their types) is not answered.
struct Wanted {
  char **texts = nullptr;
  uint64_t count = 0;
  bool usable = false;
  ~Wanted() {
    for (uint64_t i = 0; i < count; ++i) qv::rt_free(texts[i]);
    qv::rt_free(texts);
  }
};

void read_wanted(XPathEvalContext *ctx, const XPathAstNode *key, QuorvelNode *item, Wanted *wanted) {
  QuorvelXPathResult *value = evaluate_at(ctx, key, item);
  if (value == nullptr) return;
  if (value->kind == QUORVEL_XPATH_STRING) {
    wanted->texts = static_cast<char **>(qv::rt_alloc(sizeof(char *)));
    if (wanted->texts != nullptr && (wanted->texts[0] = xpath_to_string(value)) != nullptr) {
      wanted->count = 1;
      wanted->usable = true;
    }
  } else if (value->kind == QUORVEL_XPATH_NODESET) {
    const XPathNodeArray *set = value->value.nodes;
    uint64_t n = set != nullptr ? set->count : 0;
    wanted->usable = true;
    if (n > 0) {
      wanted->texts = static_cast<char **>(qv::rt_calloc(n, sizeof(char *)));
      wanted->usable = wanted->texts != nullptr;
      for (uint64_t i = 0; i < n && wanted->usable; ++i) {
        wanted->texts[i] = wanted_text(set->items[i], &wanted->usable);
        wanted->count = i + 1;
        wanted->usable = wanted->usable && wanted->texts[i] != nullptr;
      }
    }
  }
  xpath_result_free(value);
}

bool posting_before(const JoinPosting &a, const JoinPosting &b) {
  int order = std::strcmp(a.text, b.text);
  return order != 0 ? order < 0 : a.candidate < b.candidate;
}

enum class Build { kBuilt, kFailed, kRefused };

// Appends the string values of the relative path from candidate `index`.
Build add_postings(XPathEvalContext *ctx, const XPathAstNode *relative, QuorvelNode *candidate, uint64_t index,
                   JoinPosting **postings, uint64_t *count, uint64_t *capacity, uint64_t *bytes) {
  QuorvelXPathResult *value = evaluate_at(ctx, relative, candidate);
  if (value == nullptr) return Build::kFailed;
  Build outcome = value->kind == QUORVEL_XPATH_NODESET ? Build::kBuilt : Build::kRefused;
  const XPathNodeArray *set = value->value.nodes;
  for (uint64_t i = 0; outcome == Build::kBuilt && set != nullptr && i < set->count; ++i) {
    if (!compares_as_text(set->items[i])) {
      outcome = Build::kRefused;
      break;
    }
    if (*count == *capacity) {
      uint64_t grown = *capacity ? *capacity * 2 : 64;
      auto *bigger = static_cast<JoinPosting *>(qv::rt_realloc(*postings, grown * sizeof(JoinPosting)));
      if (bigger == nullptr) {
        outcome = Build::kFailed;
        break;
      }
      *postings = bigger;
      *capacity = grown;
    }
    char *text = get_node_text(set->items[i]);
    if (text == nullptr) {
      outcome = Build::kFailed;
      break;
    }
    (*postings)[(*count)++] = {text, index};
    *bytes += std::strlen(text) + 1 + sizeof(JoinPosting);
    if (!plain_value(text) || *bytes > kMaxTableBytes) outcome = Build::kRefused;
  }
  xpath_result_free(value);
  return outcome;
}

// Fills the table's sorted (value, candidate) postings, one per distinct
// value of a candidate, for the candidates it holds already.
Build fill_postings(XPathEvalContext *ctx, const XPathAstNode *relative, JoinTable *table) {
  JoinPosting *postings = nullptr;
  uint64_t count = 0, capacity = 0, bytes = 0;
  Build outcome = Build::kBuilt;
  for (uint64_t i = 0; i < table->candidate_count && outcome == Build::kBuilt; ++i)
    outcome = add_postings(ctx, relative, table->candidates[i], i, &postings, &count, &capacity, &bytes);
  // A table of no postings still records that it was built.
  if (outcome == Build::kBuilt && postings == nullptr &&
      (postings = static_cast<JoinPosting *>(qv::rt_alloc(sizeof(JoinPosting)))) == nullptr)
    outcome = Build::kFailed;
  if (outcome != Build::kBuilt) {
    for (uint64_t i = 0; i < count; ++i) qv::rt_free(postings[i].text);
    qv::rt_free(postings);
    return outcome;
  }
  std::sort(postings, postings + count, posting_before);
  // A candidate listed twice under one value would be answered twice.
  uint64_t kept = 0;
  for (uint64_t i = 0; i < count; ++i) {
    if (kept > 0 && postings[kept - 1].candidate == postings[i].candidate &&
        std::strcmp(postings[kept - 1].text, postings[i].text) == 0) {
      qv::rt_free(postings[i].text);
      continue;
    }
    postings[kept++] = postings[i];
  }
  table->postings = postings;
  table->posting_count = kept;
  return Build::kBuilt;
}

// The candidates of the axis from `item`, copied into the table; refused
// when the axis gives anything but tree nodes.
Build axis_candidates(XPathEvalContext *ctx, const XPathAstNode *test, const char *axis_name, QuorvelNode *item,
                      JoinTable *table) {
  XPathNodeArray *axis_result = apply_axis(ctx, item, axis_name, test);
  if (axis_result == nullptr) return Build::kFailed;
  Build outcome = axis_result->owns_attributes || axis_result->owns_namespaces || axis_result->owns_carriers
                      ? Build::kRefused
                      : Build::kBuilt;
  uint64_t n = axis_result->count;
  for (uint64_t i = 0; i < n && outcome == Build::kBuilt; ++i)
    if (!is_tree_node(axis_result->items[i])) outcome = Build::kRefused;
  if (outcome == Build::kBuilt && n > 0) {
    table->candidates = static_cast<QuorvelNode **>(qv::rt_alloc(n * sizeof(QuorvelNode *)));
    if (table->candidates == nullptr) {
      outcome = Build::kFailed;
    } else {
      std::memcpy(table->candidates, axis_result->items, n * sizeof(QuorvelNode *));
      table->candidate_count = n;
    }
  }
  xpath_nodeset_free(axis_result);
  return outcome;
}

// The postings of one text: [*first, *last).
void postings_of(const JoinTable *table, const char *text, uint64_t *first, uint64_t *last) {
  const JoinPosting *begin = table->postings, *end = table->postings + table->posting_count;
  const JoinPosting *lo = std::lower_bound(
      begin, end, text, [](const JoinPosting &p, const char *t) { return std::strcmp(p.text, t) < 0; });
  const JoinPosting *hi = lo;
  while (hi != end && std::strcmp(hi->text, text) == 0) ++hi;
  *first = static_cast<uint64_t>(lo - begin);
  *last = static_cast<uint64_t>(hi - begin);
}

// The places of the candidates some wanted text names, ascending, once
// each: a new array (NULL when memory runs out) and its length.
uint64_t *matching_places(const JoinTable *table, const Wanted &wanted, uint64_t *count) {
  uint64_t total = 0;
  for (uint64_t w = 0; w < wanted.count; ++w) {
    uint64_t first, last;
    postings_of(table, wanted.texts[w], &first, &last);
    total += last - first;
  }
  auto *places = static_cast<uint64_t *>(qv::rt_alloc((total > 0 ? total : 1) * sizeof(uint64_t)));
  if (places == nullptr) return nullptr;
  uint64_t n = 0;
  for (uint64_t w = 0; w < wanted.count; ++w) {
    uint64_t first, last;
    postings_of(table, wanted.texts[w], &first, &last);
    for (uint64_t p = first; p < last; ++p) places[n++] = table->postings[p].candidate;
  }
  // Within one text the postings are in candidate order already; several
  // texts need merging, and may name a candidate more than once.
  if (wanted.count > 1) {
    std::sort(places, places + n);
    n = static_cast<uint64_t>(std::unique(places, places + n) - places);
  }
  *count = n;
  return places;
}

// The candidates some wanted text names, in axis order, once each.
XPathNodeArray *answer(const JoinTable *table, const Wanted &wanted) {
  uint64_t n = 0;
  uint64_t *places = matching_places(table, wanted, &n);
  if (places == nullptr) return nullptr;
  XPathNodeArray *out = xpath_nodeset_new_with_capacity(n);
  bool ok = out != nullptr;
  for (uint64_t i = 0; i < n && ok; ++i) ok = xpath_nodeset_add(out, table->candidates[places[i]]) == QUORVEL_OK;
  qv::rt_free(places);
  if (!ok) xpath_nodeset_free(out);
  return ok ? out : nullptr;
}

uint64_t mix_text(uint64_t h, const char *text) {
  for (const char *c = text != nullptr ? text : ""; *c != '\0'; ++c)
    h = (h ^ static_cast<unsigned char>(*c)) * 0x100000001B3ull;
  return (h ^ 0xFF) * 0x100000001B3ull;  // ends the text: "ab","c" differs from "a","bc"
}

uint64_t mix_node(uint64_t h, const XPathAstNode *node) {
  if (node == nullptr) return mix_text(h, "\x01");
  h = (h ^ node->kind ^ (static_cast<uint64_t>(node->axis) << 8)) * 0x100000001B3ull;
  return mix_text(mix_text(mix_text(h, node->text), node->prefix), node->second_text);
}

// The signature of a step's node test and a relative path of plain steps.
uint64_t signature_of(const XPathAstNode *test, const XPathAstNode *relative) {
  uint64_t h = mix_node(0xCBF29CE484222325ull, test);
  if (relative->kind == XPATH_AST_STEP) return mix_node(mix_node(h, relative), relative->children[0]);
  for (uint64_t i = 0; i < relative->child_count; ++i)
    h = mix_node(mix_node(h, relative->children[i]), relative->children[i]->children[0]);
  return h;
}

}  // namespace

uint64_t xpath_join_step_signature(const XPathAstNode *step) {
  return mix_node(mix_node(0xCBF29CE484222325ull, step), step->child_count > 0 ? step->children[0] : nullptr);
}

namespace {

bool answerable_axis(XPathAxis axis) {
  return axis == XPATH_AXIS_CHILD || axis == XPATH_AXIS_DESCENDANT || axis == XPATH_AXIS_DESCENDANT_OR_SELF;
}

// The entry of the key, restarted when the document moved on or another
// tree took the place of the one it was made for.
JoinEntry *current_entry(XPathEvalContext *ctx, const JoinKey &key, uint64_t signature) {
  JoinEntry *entry = find_or_add(ctx, key);
  if (entry == nullptr) return nullptr;
  if (entry->stamp != key.document->mutation_counter || entry->signature != signature) {
    drop_table(&entry->table);
    entry->seen = false;
    entry->refused = false;
    entry->stamp = key.document->mutation_counter;
    entry->signature = signature;
  }
  return entry->refused ? nullptr : entry;
}

// The entry again after evaluations that may have moved it (the key may
// hold joins of its own) or changed the document (none should).
JoinEntry *entry_after(XPathEvalContext *ctx, const JoinKey &key, uint64_t signature) {
  JoinEntry *entry = find_or_add(ctx, key);
  if (entry == nullptr || entry->stamp != key.document->mutation_counter || entry->signature != signature)
    return nullptr;
  return entry;
}

// Puts a table built for the key into its entry, found again (the build
// evaluated paths); a refusal is recorded there instead. NULL, with the
// table freed, when the table cannot serve.
JoinEntry *install_table(XPathEvalContext *ctx, const JoinKey &key, uint64_t signature, Build built,
                         JoinTable *table) {
  JoinEntry *entry = entry_after(ctx, key, signature);
  if (entry == nullptr || built != Build::kBuilt) {
    if (entry != nullptr && built == Build::kRefused) entry->refused = true;
    drop_table(table);
    return nullptr;
  }
  drop_table(&entry->table);
  entry->table = *table;
  return entry;
}

// Whether the step was last evaluated from the key's context node too;
// records it as the last one either way.
bool repeated_sighting(XPathEvalContext *ctx, const JoinSighting &now) {
  XPathJoinCache *cache = cache_of(ctx);
  if (cache == nullptr) return false;
  const uint64_t h = (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(now.predicate)) * 0x9E3779B97F4A7C15ull) >> 58;
  JoinSighting *first = &cache->sightings[h % kSightingSlots];
  JoinSighting *second = &cache->sightings[(h + 1) % kSightingSlots];
  // The predicate's own slot if it has one, else a free one, else the first.
  JoinSighting *last = first->predicate == now.predicate    ? first
                       : second->predicate == now.predicate ? second
                       : first->predicate == nullptr       ? first
                       : second->predicate == nullptr      ? second
                                                           : first;
  bool repeated = last->predicate == now.predicate && last->test == now.test && last->axis == now.axis &&
                  last->context == now.context;
  *last = now;
  return repeated;
}

// Filters are keyed by their predicate alone, with this axis value.
constexpr uint32_t kFilterAxis = 0xFFFF;

bool same_candidates(const JoinTable *table, const XPathNodeArray *set) {
  return table->candidate_count == set->count &&
         std::memcmp(table->candidates, set->items, set->count * sizeof(QuorvelNode *)) == 0;
}

// The set's items, copied into the table when each is a tree node of the
// document; refused otherwise.
Build set_candidates(const XPathNodeArray *set, QuorvelDocument *doc, JoinTable *table) {
  for (uint64_t i = 0; i < set->count; ++i)
    if (!is_tree_node(set->items[i]) || node_public_document(set->items[i]) != doc) return Build::kRefused;
  table->candidates = static_cast<QuorvelNode **>(qv::rt_alloc(set->count * sizeof(QuorvelNode *)));
  if (table->candidates == nullptr) return Build::kFailed;
  std::memcpy(table->candidates, set->items, set->count * sizeof(QuorvelNode *));
  table->candidate_count = set->count;
  return Build::kBuilt;
}

}  // namespace

bool xpath_join_step(const XPathAstNode *step, XPathAxis axis) {
  JoinShape shape;
  return step->child_count >= 2 && answerable_axis(axis) && xpath_join_shape(step->children[1], &shape);
}

bool xpath_join_repeated(XPathEvalContext *ctx, const XPathAstNode *step, XPathAxis axis, QuorvelNode *item) {
  if (ctx->document == nullptr || xpath_item_is_marker(item) ||
      (item->kind != QUORVEL_NODE_ELEMENT && item->kind != QUORVEL_NODE_DOCUMENT))
    return false;
  return repeated_sighting(ctx, {step->children[1], step->children[0], item, axis});
}

XPathJoinOutcome xpath_join_answer(XPathEvalContext *ctx, const XPathAstNode *step, XPathAxis axis,
                                   const char *axis_name, QuorvelNode *item, XPathNodeArray **survivors) {
  *survivors = nullptr;
  QuorvelDocument *doc = ctx->document;
  const XPathAstNode *test = step->children[0];
  JoinShape shape;
  if (!xpath_join_shape(step->children[1], &shape)) return XPathJoinOutcome::kNotAnswered;
  const JoinKey key = {step->children[1], test, item, doc, axis, ctx->namespaces, ctx->default_element_namespace};
  const uint64_t signature = signature_of(test, shape.relative);
  JoinEntry *entry = current_entry(ctx, key, signature);
  // Only nodes of the evaluation's document: its nodes outlive the
  // evaluation unless a mutation moves its counter, so a context node's
  // address names the same node for as long as the table is kept.
  if (entry == nullptr || (entry->table.postings == nullptr && node_public_document(item) != doc))
    return XPathJoinOutcome::kNotAnswered;
  Wanted wanted;
  read_wanted(ctx, shape.key, item, &wanted);
  if (!wanted.usable || (entry = entry_after(ctx, key, signature)) == nullptr) return XPathJoinOutcome::kNotAnswered;
  if (entry->table.postings == nullptr) {
    JoinTable table{};
    Build built = axis_candidates(ctx, test, axis_name, item, &table);
    if (built == Build::kBuilt) built = fill_postings(ctx, shape.relative, &table);
    if ((entry = install_table(ctx, key, signature, built, &table)) == nullptr) return XPathJoinOutcome::kNotAnswered;
  }
  *survivors = answer(&entry->table, wanted);
  if (*survivors == nullptr) return XPathJoinOutcome::kFailed;
  g_join_answers.fetch_add(1, std::memory_order_relaxed);
  return XPathJoinOutcome::kAnswered;
}

XPathJoinOutcome xpath_join_filter(XPathEvalContext *ctx, const XPathAstNode *predicate, XPathNodeArray *set) {
  JoinShape shape;
  QuorvelDocument *doc = ctx->document;
  if (doc == nullptr || set->count == 0 || set->owns_attributes || set->owns_namespaces || set->owns_carriers ||
      !xpath_join_shape(predicate, &shape))
    return XPathJoinOutcome::kNotAnswered;
  const JoinKey key = {predicate, nullptr, nullptr, doc, kFilterAxis, ctx->namespaces, ctx->default_element_namespace};
  const uint64_t signature = signature_of(nullptr, shape.relative);
  JoinEntry *entry = current_entry(ctx, key, signature);
  if (entry == nullptr) return XPathJoinOutcome::kNotAnswered;
  // Until a table is built the entry remembers the last set it met (copied
  // without looking at the items): the table is built when the same set
  // comes again, and dropped when another one comes.
  if (!same_candidates(&entry->table, set)) {
    drop_table(&entry->table);
    entry->seen = false;
  }
  if (!entry->seen) {
    JoinTable seen{};
    seen.candidates = static_cast<QuorvelNode **>(qv::rt_alloc(set->count * sizeof(QuorvelNode *)));
    if (seen.candidates != nullptr) {
      std::memcpy(seen.candidates, set->items, set->count * sizeof(QuorvelNode *));
      seen.candidate_count = set->count;
      entry->table = seen;
      entry->seen = true;
    }
    return XPathJoinOutcome::kNotAnswered;
  }
  Wanted wanted;
  read_wanted(ctx, shape.key, set->items[0], &wanted);
  if (!wanted.usable || (entry = entry_after(ctx, key, signature)) == nullptr ||
      !same_candidates(&entry->table, set))
    return XPathJoinOutcome::kNotAnswered;
  if (entry->table.postings == nullptr) {
    JoinTable table{};
    Build built = set_candidates(set, doc, &table);
    if (built == Build::kBuilt) built = fill_postings(ctx, shape.relative, &table);
    if ((entry = install_table(ctx, key, signature, built, &table)) == nullptr) return XPathJoinOutcome::kNotAnswered;
  }
  uint64_t n = 0;
  uint64_t *places = matching_places(&entry->table, wanted, &n);
  if (places == nullptr) return XPathJoinOutcome::kFailed;
  // The set holds tree nodes only: the dropped items own nothing.
  for (uint64_t i = 0; i < n; ++i) set->items[i] = set->items[places[i]];
  set->count = n;
  qv::rt_free(places);
  g_join_answers.fetch_add(1, std::memory_order_relaxed);
  return XPathJoinOutcome::kAnswered;
}

XPathMapIndexCache **xpath_join_cache_map_indexes(XPathEvalContext *ctx) {
  XPathJoinCache *cache = cache_of(ctx);
  return cache != nullptr ? &cache->map_indexes : nullptr;
}

XPathChildPositions **xpath_join_cache_child_positions(XPathEvalContext *ctx) {
  XPathJoinCache *cache = cache_of(ctx);
  return cache != nullptr ? &cache->child_positions : nullptr;
}

void xpath_join_cache_free(XPathJoinCache *cache) {
  if (cache == nullptr) return;
  xpath_map_index_cache_free(cache->map_indexes);
  xpath_child_positions_free(cache->child_positions);
  for (uint64_t i = 0; i < cache->slot_count; ++i)
    if (cache->slots[i].predicate != nullptr) drop_table(&cache->slots[i].table);
  qv::rt_free(cache->slots);
  qv::rt_free(cache);
}

void xpath_join_cache_release(XPathEvalContext *ctx) {
  xpath_join_cache_free(ctx->join_cache);
  ctx->join_cache = nullptr;
}

uint64_t xpath_join_answer_counter() { return g_join_answers.load(std::memory_order_relaxed); }
