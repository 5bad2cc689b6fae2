// RELAX NG validation by derivatives. The grammar's patterns are turned
// into shared nodes (one node per distinct pattern, so equal derivatives
// are the same node and their derivatives are remembered), element
// content on first use. The document is walked with an explicit stack; an
// open element lives in the pattern as an `after` node holding what its
// content still expects and what follows it.
#include "schema/relaxng/rng_derive.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"

namespace qv {
namespace {

// Optional, zero-or-more, mixed and reference patterns have no kind of their own, since convert
// rewrites them with these. Zero-or-more of x, for example, becomes a choice of one-or-more x and
// empty.
enum DKind : uint8_t {
  kDEmpty,
  kDNotAllowed,
  kDText,
  kDChoice,
  kDInterleave,
  kDGroup,
  kDOneOrMore,
  kDList,
  kDData,
  kDValue,
  kDAttribute,
  kDElement,
  kDAfter,
};

// A node's operands are fixed once make has filled it, and make hands back the existing node for
// an equal request. Comparing two node pointers therefore compares the patterns. Nodes belong to
// the Deriver's chunks and are freed together, never one by one.
struct DPattern {
  DKind kind;
  // Whether the pattern is satisfied with nothing more to read. It stays false for a list even
  // when its items are nullable; value_matches and text_deriv_uncached deal with that case when
  // they read the text.
  bool nullable;
  mutable bool content_built;    // element: `content` is set
  bool reads_text;               // a data, value or list is reachable outside elements and attributes
  const DPattern *p1;            // first operand; attribute: its value; list: its items; data: its except
  const DPattern *p2;            // second operand
  const RngPattern *source;      // element, attribute, data, value: the grammar's pattern
  // Can lead back to the element itself in a recursive grammar. That is harmless because hash,
  // nullable and reads_text are worked out without looking at it.
  mutable const DPattern *content;  // element: its content, made on first use
  uint64_t hash;
};

// Nested derivative and conversion calls stop here; the pass then gives up.
constexpr int kMaxDepth = 1000;
// Distinct pattern nodes at most; past this the pass gives up.
constexpr size_t kMaxNodes = 1 << 18;
constexpr size_t kChunkNodes = 1024;

// Not symmetric: swapping a and b generally gives another hash, so the order of operands counts.
// The last shift folds high bits down because the table picks a slot from the low bits.
uint64_t mix(uint64_t a, uint64_t b) {
  uint64_t h = (a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2))) * 0xBF58476D1CE4E5B9ull;
  return h ^ (h >> 31);
}

// Used for hashing and for putting operands in a fixed order. Both rely on a node keeping its
// address for the whole pass, which holds because chunks are never resized.
uint64_t address(const void *p) { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)); }

uint64_t text_hash(const char *text) {
  uint64_t h = 1469598103934665603ull;
  for (const char *p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
  return h;
}

// True for a length of 0, so callers treat missing text like white space.
bool all_space(const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (!rng_is_space(static_cast<unsigned char>(text[i]))) return false;
  return true;
}

// An open-addressing table of entries that hold their own hash; 0 in
// `hash` marks a free slot (hashes are made odd).
template <typename Entry>
class Table {
 public:
  Table() = default;
  ~Table() { rt_free(slots_); }
  Table(const Table &) = delete;
  Table &operator=(const Table &) = delete;

  // The entry of that hash for which `same` holds, or null.
  template <typename Same>
  Entry *find(uint64_t hash, Same same) const {
    if (slots_ == nullptr) return nullptr;
    // The mask works as a modulo only because the capacity is a power of two. The loop has no
    // other stop than a match or a free slot, and add guarantees a free slot by keeping the table
    // at most half full.
    for (size_t i = hash & (capacity_ - 1);; i = (i + 1) & (capacity_ - 1)) {
      if (slots_[i].hash == 0) return nullptr;
      if (slots_[i].hash == hash && same(slots_[i])) return &slots_[i];
    }
  }
  // False when the table cannot grow.
  bool add(const Entry &entry) {
    // With 256 slots the 129th entry triggers growth, as 129 * 2 is more than 256. The first add
    // also lands here, since the capacity starts at 0.
    if ((count_ + 1) * 2 > capacity_ && !grow()) return false;
    place(slots_, capacity_, entry);
    ++count_;
    return true;
  }

 private:
  // Does not look for an equal entry, so callers must have tried find first.
  static void place(Entry *slots, size_t capacity, const Entry &entry) {
    size_t i = entry.hash & (capacity - 1);
    while (slots[i].hash != 0) i = (i + 1) & (capacity - 1);
    slots[i] = entry;
  }
  // Moves the entries to a new array, so a pointer from find must not be used after a later add.
  // When memory runs out the old array is left as it was.
  bool grow() {
    const size_t capacity = capacity_ == 0 ? 256 : capacity_ * 2;
    // The slots have to start zeroed, since a hash of 0 is what marks them free.
    auto *slots = static_cast<Entry *>(rt_calloc(capacity, sizeof(Entry)));
    if (slots == nullptr) return false;
    for (size_t i = 0; i < capacity_; ++i)
      if (slots_[i].hash != 0) place(slots, capacity, slots_[i]);
    rt_free(slots_);
    slots_ = slots;
    capacity_ = capacity;
    return true;
  }

  Entry *slots_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
};

struct NodeEntry {
  uint64_t hash;
  const DPattern *node;
};
struct PairEntry {  // a remembered derivative, or a converted definition
  uint64_t hash;
  // A pattern node in texts_ and closes_, but the grammar's resolved pattern in definitions_.
  const void *key;
  // Null only in definitions_, where it means that the conversion has started and not finished.
  const DPattern *value;
};
struct OpenEntry {  // a remembered start-tag derivative
  uint64_t hash;
  const DPattern *key;
  // Both strings are borrowed, so they must stay alive as long as the table.
  const char *name;
  const char *ns;
  const DPattern *value;
};

// What `apply_after` does to the second operand of each `after`.
struct AfterOp {
  // Names how the rest of an `after` is joined with `other`. The two interleave kinds end in the
  // same node, because interleave puts its operands in address order.
  enum Kind { kGroupWith, kInterleaveLeft, kInterleaveRight, kAfterWith } kind;
  const DPattern *other;
};

// Call begin first, then convert_chain for the start pattern. For each element the order is
// start_tag_open, attribute for each attribute, start_tag_close, then text and children, then
// end_tag. Two results must be kept apart: the not-allowed node means the document is refused,
// while null means the pass has given up. Once failed_ is set it stays set, and null operands pass
// through the combining methods as null.
class Deriver {
 public:
  explicit Deriver(const RngValidateContext &context) : context_(context) {}
  ~Deriver() {
    for (size_t i = 0; i < chunks_.size(); ++i) rt_free(chunks_[i]);
  }
  Deriver(const Deriver &) = delete;
  Deriver &operator=(const Deriver &) = delete;

  // Makes the three leaves every derivative needs; false when memory runs out.
  bool begin() {
    // The leaves come first because the combining methods return them as results. A failure here
    // makes the later make calls return null as well, so one check at the end is enough.
    not_allowed_ = make(kDNotAllowed, nullptr, nullptr, nullptr);
    empty_ = make(kDEmpty, nullptr, nullptr, nullptr);
    text_ = make(kDText, nullptr, nullptr, nullptr);
    return !failed_;
  }
  bool failed() const { return failed_; }
  // Whether some element pattern met so far names a namespace or a class
  // of names: until then element names alone decide.
  bool namespaces_matter() const { return namespaces_matter_; }
  const DPattern *not_allowed() const { return not_allowed_; }
  const DPattern *empty() const { return empty_; }
  const DPattern *text() const { return text_; }

  const DPattern *convert_chain(const RngPattern *chain);
  const DPattern *start_tag_open(const DPattern *p, QuorvelElement *element, const char *name, const char *ns);
  const DPattern *attribute(const DPattern *p, const char *name, const char *value);
  // The namespace of the attribute `attribute` derives by ("" for none).
  void set_attribute_namespace(const char *ns) { attribute_ns_ = ns; }
  // The element whose attributes or text are derived by: its namespace
  // bindings read QName values.
  void set_context_element(QuorvelElement *element) { context_element_ = element; }
  const DPattern *start_tag_close(const DPattern *p);
  const DPattern *text_deriv(const DPattern *p, const char *text, size_t length);
  const DPattern *text_deriv_uncached(const DPattern *p, const char *text, size_t length);
  const DPattern *end_tag(const DPattern *p);
  // For an element without child elements. White space may be read as a value or ignored, so both
  // outcomes are kept. With content `empty` and the text " ", the text derivative is not allowed,
  // choice falls back to p, and end_tag still accepts the element.
  const DPattern *element_text(const DPattern *p, const char *text, size_t length) {
    const DPattern *derived = text_deriv(p, text, length);
    return all_space(text, length) ? choice(p, derived) : derived;
  }

 private:
  // Counts one nested call; false (the pass giving up) past the bound.
  bool enter() {
    // After a false return the caller must not call leave. The depth is then off by one, but
    // failed_ already stops further calls.
    if (failed_ || ++depth_ > kMaxDepth) {
      failed_ = true;
      return false;
    }
    return true;
  }
  void leave() { --depth_; }

  const DPattern *make(DKind kind, const DPattern *p1, const DPattern *p2, const RngPattern *source);
  const DPattern *choice(const DPattern *a, const DPattern *b);
  const DPattern *group(const DPattern *a, const DPattern *b);
  const DPattern *interleave(const DPattern *a, const DPattern *b);
  const DPattern *after(const DPattern *a, const DPattern *b);
  const DPattern *one_or_more(const DPattern *p);
  const DPattern *convert(const RngPattern *pattern);
  const DPattern *content_of(const DPattern *element);
  const DPattern *apply_after(const AfterOp &op, const DPattern *p);
  const DPattern *open_uncached(const DPattern *p, QuorvelElement *element, const char *name, const char *ns);
  bool value_matches(const DPattern *p, const char *value, size_t length);

  // Held by reference, so the context must outlive the Deriver.
  const RngValidateContext &context_;
  const DPattern *not_allowed_ = nullptr;
  const DPattern *empty_ = nullptr;
  const DPattern *text_ = nullptr;
  bool namespaces_matter_ = false;
  const char *attribute_ns_ = "";
  QuorvelElement *context_element_ = nullptr;
  Table<NodeEntry> nodes_;
  // Holds only patterns whose reads_text is false; for the others the result depends on the text
  // itself.
  Table<PairEntry> texts_;
  Table<PairEntry> definitions_;
  Table<PairEntry> closes_;
  Table<OpenEntry> opens_;
  GrowableArray<DPattern *, 16> chunks_;
  // Starts as if a chunk were full, so the first make allocates one.
  size_t used_in_chunk_ = kChunkNodes;
  size_t node_count_ = 0;
  int depth_ = 0;
  bool failed_ = false;
};

// The single place where nodes come into being. It looks for an equal node before making one,
// which keeps pointer comparison valid and lets the remembered derivatives be found again.
// Comparing operands by pointer is enough because they came from here too.
const DPattern *Deriver::make(DKind kind, const DPattern *p1, const DPattern *p2, const RngPattern *source) {
  if (failed_) return nullptr;
  // The address of the source is part of the hash, so two elements of the same name at different
  // places in the grammar remain different nodes. Setting the lowest bit keeps the hash off 0, the
  // mark of a free slot.
  const uint64_t hash =
      mix(mix(mix(kind, p1 != nullptr ? p1->hash : 0), p2 != nullptr ? p2->hash : 0), address(source)) | 1;
  if (NodeEntry *found = nodes_.find(hash, [&](const NodeEntry &e) {
        return e.node->kind == kind && e.node->p1 == p1 && e.node->p2 == p2 && e.node->source == source;
      }))
    return found->node;
  if (node_count_ >= kMaxNodes) {
    failed_ = true;
    return nullptr;
  }
  if (used_in_chunk_ == kChunkNodes) {
    auto *chunk = static_cast<DPattern *>(rt_alloc(kChunkNodes * sizeof(DPattern)));
    // If the push fails, the array does not own the chunk and the destructor would miss it, so it
    // is released here.
    if (chunk == nullptr || !chunks_.push(chunk)) {
      rt_free(chunk);
      failed_ = true;
      return nullptr;
    }
    used_in_chunk_ = 0;
  }
  DPattern *node = &chunks_.back()[used_in_chunk_++];
  bool nullable = false;
  bool reads_text = kind == kDData || kind == kDValue || kind == kDList;
  // Elements and attributes hide their data from text_deriv: element content is read only after
  // its start tag, and attribute values go through value_matches. A group of a data attribute and
  // plain text can thus still have its text derivative remembered.
  if (kind != kDElement && kind != kDAttribute)
    reads_text = reads_text || (p1 != nullptr && p1->reads_text) || (p2 != nullptr && p2->reads_text);
  // Content is converted on first use, so this flag can turn on in the middle of a document.
  if (kind == kDElement && (source->ns != nullptr || source->any_name)) namespaces_matter_ = true;
  switch (kind) {
    case kDEmpty:
    case kDText:
      nullable = true;
      break;
    case kDChoice:
      nullable = p1->nullable || p2->nullable;
      break;
    case kDGroup:
    case kDInterleave:
      nullable = p1->nullable && p2->nullable;
      break;
    case kDOneOrMore:
      nullable = p1->nullable;
      break;
    // Elements, attributes, data, values, lists and `after` still wait for an event, so they are
    // not nullable.
    default:
      break;
  }
  *node = DPattern{kind, nullable, false, reads_text, p1, p2, source, nullptr, hash};
  if (!nodes_.add(NodeEntry{hash, node})) {
    failed_ = true;
    return nullptr;
  }
  ++node_count_;
  return node;
}

// Not allowed is the neutral operand. Repeats are dropped only one level down: (a|b) with b gives
// a|b again, but ((a|b)|c) with a makes a new node. Dropping them keeps the number of nodes from
// growing as derivatives repeat.
const DPattern *Deriver::choice(const DPattern *a, const DPattern *b) {
  if (a == nullptr || b == nullptr) return nullptr;
  if (a->kind == kDNotAllowed) return b;
  if (b->kind == kDNotAllowed || a == b) return a;
  if (a->kind == kDChoice && (a->p1 == b || a->p2 == b)) return a;
  if (b->kind == kDChoice && (b->p1 == a || b->p2 == a)) return b;
  // Alternatives in one order, so that a choice of the same two is one node.
  if (address(a) > address(b)) return make(kDChoice, b, a, nullptr);
  return make(kDChoice, a, b, nullptr);
}

// Keeps the order of its operands, which matters to text and start tags. Empty is neutral, and one
// side that is not allowed spoils the whole.
const DPattern *Deriver::group(const DPattern *a, const DPattern *b) {
  if (a == nullptr || b == nullptr) return nullptr;
  if (a->kind == kDNotAllowed || b->kind == kDNotAllowed) return not_allowed();
  if (a->kind == kDEmpty) return b;
  if (b->kind == kDEmpty) return a;
  return make(kDGroup, a, b, nullptr);
}

const DPattern *Deriver::interleave(const DPattern *a, const DPattern *b) {
  if (a == nullptr || b == nullptr) return nullptr;
  if (a->kind == kDNotAllowed || b->kind == kDNotAllowed) return not_allowed();
  if (a->kind == kDEmpty) return b;
  if (b->kind == kDEmpty) return a;
  // The order of the sides has no meaning here, so sorting them lets a&b and b&a share one node
  // and its remembered derivatives.
  if (address(a) > address(b)) return make(kDInterleave, b, a, nullptr);
  return make(kDInterleave, a, b, nullptr);
}

// Unlike group, this does not fold away an empty first operand. That `after` still stands for an
// open element, and only end_tag may remove it.
const DPattern *Deriver::after(const DPattern *a, const DPattern *b) {
  if (a == nullptr || b == nullptr) return nullptr;
  if (a->kind == kDNotAllowed || b->kind == kDNotAllowed) return not_allowed();
  return make(kDAfter, a, b, nullptr);
}

const DPattern *Deriver::one_or_more(const DPattern *p) {
  if (p == nullptr) return nullptr;
  if (p->kind == kDNotAllowed || p->kind == kDEmpty) return p;
  return make(kDOneOrMore, p, nullptr, nullptr);
}

// Siblings form a group in order, and a chain without usable members gives empty. Params and
// excepts are skipped because they qualify a data pattern and are not content.
const DPattern *Deriver::convert_chain(const RngPattern *chain) {
  const DPattern *result = empty();
  for (const RngPattern *item = chain; item != nullptr && result != nullptr; item = item->next) {
    if (item->kind == kRngParam || item->kind == kRngExcept) continue;
    result = group(result, convert(item));
  }
  return result;
}

const DPattern *Deriver::convert(const RngPattern *pattern) {
  if (!enter()) return nullptr;
  const DPattern *result = nullptr;
  const DPattern *children = nullptr;
  switch (pattern->kind) {
    case kRngEmpty:
      result = empty();
      break;
    case kRngText:
      result = text();
      break;
    case kRngElement:
      // Stops at the element without going into its content. This is what lets a definition refer
      // to itself through an element without endless conversion.
      result = make(kDElement, nullptr, nullptr, pattern);
      break;
    case kRngAttribute:
      // An attribute without a value pattern takes any text.
      children = pattern->first_child != nullptr ? convert_chain(pattern->first_child) : text();
      result = children != nullptr ? make(kDAttribute, children, nullptr, pattern) : nullptr;
      break;
    case kRngChoice:
      // Starting from the neutral operand means a choice without children refuses everything,
      // whereas an interleave without children accepts nothing more than empty.
      result = not_allowed();
      for (const RngPattern *a = pattern->first_child; a != nullptr && result != nullptr; a = a->next)
        result = choice(result, convert(a));
      break;
    case kRngInterleave:
      result = empty();
      for (const RngPattern *a = pattern->first_child; a != nullptr && result != nullptr; a = a->next)
        result = interleave(result, convert(a));
      break;
    case kRngGroup:
      result = convert_chain(pattern->first_child);
      break;
    case kRngOptional:
      result = choice(convert_chain(pattern->first_child), empty());
      break;
    case kRngZeroOrMore:
      result = choice(one_or_more(convert_chain(pattern->first_child)), empty());
      break;
    case kRngOneOrMore:
      result = one_or_more(convert_chain(pattern->first_child));
      break;
    case kRngMixed:
      result = interleave(convert_chain(pattern->first_child), text());
      break;
    case kRngList:
      children = convert_chain(pattern->first_child);
      result = children != nullptr ? make(kDList, children, nullptr, pattern) : nullptr;
      break;
    case kRngData: {
      const RngPattern *except = nullptr;
      for (const RngPattern *c = pattern->first_child; c != nullptr; c = c->next)
        if (c->kind == kRngExcept) except = c;
      if (except != nullptr) {
        // An except without children leaves not allowed here, which is never nullable and so
        // excludes no value.
        children = not_allowed();
        for (const RngPattern *a = except->first_child; a != nullptr && children != nullptr; a = a->next)
          children = choice(children, convert(a));
        if (children == nullptr) break;
      }
      result = make(kDData, children, nullptr, pattern);
      break;
    }
    case kRngValue:
      result = make(kDValue, nullptr, nullptr, pattern);
      break;
    case kRngRef: {
      const RngPattern *target = rng_resolve(context_, pattern->name);
      if (target == nullptr) {
        failed_ = true;
        break;
      }
      // Keyed by the resolved pattern, so references to the same definition share one conversion.
      const uint64_t hash = mix(address(target), 0x5EF) | 1;
      auto same = [&](const PairEntry &e) { return e.key == target; };
      if (const PairEntry *known = definitions_.find(hash, same)) {
        // A definition still being converted is reached again without an
        // element in between: not a grammar this pass takes.
        if (known->value == nullptr) failed_ = true;
        result = known->value;
        break;
      }
      // The entry goes in without a value before the conversion starts. If `a` refers directly to
      // `a`, the inner call finds this unfinished entry and gives up instead of recursing on.
      if (!definitions_.add(PairEntry{hash, target, nullptr})) {
        failed_ = true;
        break;
      }
      result = convert_chain(target);
      // Looked up afresh because nested conversions may have added entries and moved the table.
      if (PairEntry *entry = definitions_.find(hash, same)) entry->value = result;
      break;
    }
    default:
      result = not_allowed();
      break;
  }
  leave();
  return failed_ ? nullptr : result;
}

// The flag and the content are set only after the conversion has succeeded, so a failure never
// leaves a half-built element behind.
const DPattern *Deriver::content_of(const DPattern *element) {
  if (!element->content_built) {
    const DPattern *content = convert_chain(element->source->first_child);
    if (content == nullptr) return nullptr;
    element->content = content;
    element->content_built = true;
  }
  return element->content;
}

// Reworks the rest held by each `after` reachable through choices. Its input comes from
// start_tag_open, which yields only `after` nodes, choices of them, or not allowed, so other kinds
// need no handling.
const DPattern *Deriver::apply_after(const AfterOp &op, const DPattern *p) {
  if (p == nullptr || !enter()) return nullptr;
  const DPattern *result = not_allowed();
  if (p->kind == kDAfter) {
    const DPattern *rest = nullptr;
    switch (op.kind) {
      case AfterOp::kGroupWith:
        rest = group(p->p2, op.other);
        break;
      case AfterOp::kInterleaveLeft:
        rest = interleave(op.other, p->p2);
        break;
      case AfterOp::kInterleaveRight:
        rest = interleave(p->p2, op.other);
        break;
      case AfterOp::kAfterWith:
        rest = after(p->p2, op.other);
        break;
    }
    result = after(p->p1, rest);
  } else if (p->kind == kDChoice) {
    result = choice(apply_after(op, p->p1), apply_after(op, p->p2));
  }
  leave();
  return result;
}

const DPattern *Deriver::open_uncached(const DPattern *p, QuorvelElement *element, const char *name, const char *ns) {
  if (!enter()) return nullptr;
  const DPattern *result = not_allowed();
  switch (p->kind) {
    case kDChoice:
      result = choice(start_tag_open(p->p1, element, name, ns), start_tag_open(p->p2, element, name, ns));
      break;
    case kDElement:
      // The result is remembered by name and namespace, so the match must depend on nothing else
      // about the element.
      if (rng_names_match(p->source, element)) {
        const DPattern *content = content_of(p);
        // Nothing follows the element yet. The enclosing cases fill in the rest through
        // apply_after: for the group (a, b), opening a first gives after(content of a, empty) and
        // then after(content of a, b).
        result = content != nullptr ? after(content, empty()) : nullptr;
      }
      break;
    case kDInterleave:
      result = choice(apply_after(AfterOp{AfterOp::kInterleaveRight, p->p2}, start_tag_open(p->p1, element, name, ns)),
                      apply_after(AfterOp{AfterOp::kInterleaveLeft, p->p1}, start_tag_open(p->p2, element, name, ns)));
      break;
    case kDOneOrMore:
      // One round has begun, and after it the same pattern may come again or stop.
      result = apply_after(AfterOp{AfterOp::kGroupWith, choice(p, empty())}, start_tag_open(p->p1, element, name, ns));
      break;
    case kDGroup: {
      const DPattern *first =
          apply_after(AfterOp{AfterOp::kGroupWith, p->p2}, start_tag_open(p->p1, element, name, ns));
      // The second part may start only if the first can be left out.
      result = p->p1->nullable ? choice(first, start_tag_open(p->p2, element, name, ns)) : first;
      break;
    }
    case kDAfter:
      // Turns after(inner, outer) into after(child content, after(rest of inner, outer)). Open
      // ancestors pile up in the second operand, which the derivatives never descend into, so a
      // deep document does not use up kMaxDepth.
      result = apply_after(AfterOp{AfterOp::kAfterWith, p->p2}, start_tag_open(p->p1, element, name, ns));
      break;
    default:
      break;
  }
  leave();
  return failed_ ? nullptr : result;
}

// The recursion comes back through here and not through open_uncached, so the sub-patterns are
// remembered as well.
const DPattern *Deriver::start_tag_open(const DPattern *p, QuorvelElement *element, const char *name,
                                        const char *ns) {
  if (p == nullptr || failed_) return nullptr;
  if (p->kind == kDNotAllowed || p->kind == kDEmpty || p->kind == kDText) return not_allowed();
  const uint64_t hash = mix(mix(p->hash, text_hash(name)), text_hash(ns)) | 1;
  auto same = [&](const OpenEntry &e) {
    return e.key == p && (e.name == name || std::strcmp(e.name, name) == 0) &&
           (e.ns == ns || std::strcmp(e.ns, ns) == 0);
  };
  if (const OpenEntry *known = opens_.find(hash, same)) return known->value;
  const DPattern *result = open_uncached(p, element, name, ns);
  // The names live in the document, which outlives the pass.
  if (result != nullptr && !opens_.add(OpenEntry{hash, p, name, ns, result})) failed_ = true;
  return failed_ ? nullptr : result;
}

// A blank value satisfies a nullable pattern even if no text would. A false result can also mean
// that the pass gave up; attribute tells the two apart through failed_.
bool Deriver::value_matches(const DPattern *p, const char *value, size_t length) {
  if (p->nullable && all_space(value, length)) return true;
  const DPattern *derived = text_deriv(p, value, length);
  return derived != nullptr && derived->nullable;
}

// Not remembered, because the result depends on the value.
const DPattern *Deriver::attribute(const DPattern *p, const char *name, const char *value) {
  if (p == nullptr || !enter()) return nullptr;
  const DPattern *result = not_allowed();
  switch (p->kind) {
    case kDAfter:
      result = after(attribute(p->p1, name, value), p->p2);
      break;
    case kDChoice:
      result = choice(attribute(p->p1, name, value), attribute(p->p2, name, value));
      break;
    case kDGroup:
      // Both sides are tried whether or not the first is nullable, since attributes come in any
      // order. With attributes (a, b) and b read first, the result is a alone, and reading a then
      // leaves empty.
      result = choice(group(attribute(p->p1, name, value), p->p2), group(p->p1, attribute(p->p2, name, value)));
      break;
    case kDInterleave:
      result = choice(interleave(attribute(p->p1, name, value), p->p2),
                      interleave(p->p1, attribute(p->p2, name, value)));
      break;
    case kDOneOrMore:
      result = group(attribute(p->p1, name, value), choice(p, empty()));
      break;
    case kDAttribute:
      if (rng_attribute_name_matches(p->source, name, attribute_ns_) && value_matches(p->p1, value, std::strlen(value)))
        result = empty();
      break;
    default:
      break;
  }
  leave();
  return failed_ ? nullptr : result;
}

// Gives up the attributes that were not supplied. A required one becomes not allowed and spoils
// its group, while an optional one is a choice with empty and shrinks to empty.
const DPattern *Deriver::start_tag_close(const DPattern *p) {
  if (p == nullptr || failed_) return nullptr;
  switch (p->kind) {
    case kDEmpty:
    case kDNotAllowed:
    case kDText:
    case kDData:
    case kDValue:
    case kDList:
    case kDElement:
      // An element's own attributes lie in its content, which is closed only after its own start
      // tag.
      return p;
    case kDAttribute:
      return not_allowed();
    default:
      break;
  }
  const uint64_t hash = mix(p->hash, 0xC105E) | 1;
  auto same = [&](const PairEntry &e) { return e.key == p; };
  if (const PairEntry *known = closes_.find(hash, same)) return known->value;
  if (!enter()) return nullptr;
  const DPattern *result = nullptr;
  switch (p->kind) {
    case kDAfter:
      // The second operand needs no visit: it comes from ancestors whose attributes were closed
      // before this element was opened.
      result = after(start_tag_close(p->p1), p->p2);
      break;
    case kDChoice:
      result = choice(start_tag_close(p->p1), start_tag_close(p->p2));
      break;
    case kDGroup:
      result = group(start_tag_close(p->p1), start_tag_close(p->p2));
      break;
    case kDInterleave:
      result = interleave(start_tag_close(p->p1), start_tag_close(p->p2));
      break;
    case kDOneOrMore:
      result = one_or_more(start_tag_close(p->p1));
      break;
    default:
      result = p;
      break;
  }
  leave();
  if (result != nullptr && !failed_ && !closes_.add(PairEntry{hash, p, result})) failed_ = true;
  return failed_ ? nullptr : result;
}

const DPattern *Deriver::text_deriv(const DPattern *p, const char *text, size_t length) {
  if (p == nullptr || failed_) return nullptr;
  // Text may be followed by more text, so it is not used up.
  if (p->kind == kDText) return p;
  if (p->reads_text) return text_deriv_uncached(p, text, length);
  // Without data, value or list to read it, any text derives the same.
  const uint64_t hash = mix(p->hash, 0x7E47) | 1;
  auto same = [&](const PairEntry &e) { return e.key == p; };
  if (const PairEntry *known = texts_.find(hash, same)) return known->value;
  const DPattern *result = text_deriv_uncached(p, text, length);
  if (result != nullptr && !failed_ && !texts_.add(PairEntry{hash, p, result})) failed_ = true;
  return failed_ ? nullptr : result;
}

const DPattern *Deriver::text_deriv_uncached(const DPattern *p, const char *text, size_t length) {
  if (!enter()) return nullptr;
  const DPattern *result = not_allowed();
  switch (p->kind) {
    case kDChoice:
      result = choice(text_deriv(p->p1, text, length), text_deriv(p->p2, text, length));
      break;
    case kDInterleave:
      // Either side may take the text, and it goes to one side as a whole; it is never split
      // between them.
      result = choice(interleave(text_deriv(p->p1, text, length), p->p2),
                      interleave(p->p1, text_deriv(p->p2, text, length)));
      break;
    case kDGroup: {
      const DPattern *first = group(text_deriv(p->p1, text, length), p->p2);
      result = p->p1->nullable ? choice(first, text_deriv(p->p2, text, length)) : first;
      break;
    }
    case kDAfter:
      result = after(text_deriv(p->p1, text, length), p->p2);
      break;
    case kDOneOrMore:
      result = group(text_deriv(p->p1, text, length), choice(p, empty()));
      break;
    case kDText:
      result = p;
      break;
    case kDValue:
      if (rng_value_matches(p->source, text, length, context_element_)) result = empty();
      break;
    case kDData:
      if (rng_data_matches(p->source, text, length)) {
        // The except is matched against the same text, and a nullable result means the text is
        // excluded. If that derivative gives up, the result stays not allowed here and the return
        // below turns it into null.
        const DPattern *excluded = p->p1 != nullptr ? text_deriv(p->p1, text, length) : nullptr;
        if (p->p1 == nullptr || (excluded != nullptr && !excluded->nullable)) result = empty();
      }
      break;
    case kDList: {
      // Each white-space separated token is one text of the items.
      const DPattern *items = p->p1;
      // For "1 2" and items of one or more numbers, "1" leaves a choice of the same pattern and
      // empty, and "2" leaves that choice again, which is nullable, so the list matches. Text
      // without a token matches only if the items are nullable from the start.
      for (size_t i = 0; i < length && items != nullptr;) {
        while (i < length && rng_is_space(static_cast<unsigned char>(text[i]))) ++i;
        size_t end = i;
        while (end < length && !rng_is_space(static_cast<unsigned char>(text[end]))) ++end;
        // After trailing white space no token is left, and an empty one must not be passed on.
        if (end > i) items = text_deriv(items, text + i, end - i);
        i = end;
      }
      if (items != nullptr && items->nullable) result = empty();
      break;
    }
    default:
      break;
  }
  leave();
  return failed_ ? nullptr : result;
}

// Drops the innermost open element and continues with what follows it. In a choice, the
// alternatives whose content is still incomplete fall out and the others go on.
const DPattern *Deriver::end_tag(const DPattern *p) {
  if (p == nullptr || !enter()) return nullptr;
  const DPattern *result = not_allowed();
  if (p->kind == kDChoice) {
    result = choice(end_tag(p->p1), end_tag(p->p2));
  } else if (p->kind == kDAfter && p->p1->nullable) {
    result = p->p2;
  }
  leave();
  return failed_ ? nullptr : result;
}

// The text of a run of character children, joined when there are several.
class TextRun {
 public:
  // Appends one node's text; false when memory runs out.
  bool add(const char *text) {
    // A single node's text is only pointed to, which spares a copy in the common case. The node
    // must therefore outlive the run.
    if (count_++ == 0) {
      first_ = text;
      return true;
    }
    // On the second text the first is copied before it. After that joined_ is never empty, as it
    // holds at least the terminator, so the first text is not copied again.
    if (joined_.empty() && !append(first_)) return false;
    return append(text);
  }
  // Valid only until the next add or clear.
  const char *text() const { return count_ > 1 ? joined_.data() : (count_ == 1 ? first_ : ""); }
  size_t length() const { return count_ > 1 ? joined_.size() - 1 : std::strlen(text()); }
  void clear() {
    count_ = 0;
    joined_.clear();
  }

 private:
  bool append(const char *text) {
    if (!joined_.empty()) joined_.pop();  // the terminator
    for (const char *p = text; *p; ++p)
      if (!joined_.push(*p)) return false;
    return joined_.push('\0');
  }
  const char *first_ = nullptr;
  size_t count_ = 0;
  GrowableArray<char, 256> joined_;
};

const char *character_text(QuorvelNode *node) {
  const int kind = quorvel_node_get_type(node);
  if (kind == QUORVEL_NODE_TEXT) return quorvel_text_node_get_content(node);
  if (kind == QUORVEL_NODE_CDATA) return quorvel_cdata_node_get_content(node);
  return nullptr;
}

bool has_child_element(QuorvelElement *element) { return quorvel_element_first_child_any(element) != nullptr; }

// The element names a pattern takes as the next start tag, and whether the
// open element's end tag would do; a bounded walk over the choices.
void expected_names(const DPattern *p, RngDeriveFailure &failure) {
  // Shared nodes can be reached along several paths and are visited again each time, so the walk
  // needs a bound. Stopping early merely shortens the list of names in the failure report.
  constexpr size_t kMaxVisited = 4096;
  GrowableArray<const DPattern *, 64> pending;
  if (!pending.push(p)) return;
  for (size_t visited = 0; !pending.empty() && visited < kMaxVisited; ++visited) {
    const DPattern *at = pending.back();
    pending.pop();
    const DPattern *next[2] = {nullptr, nullptr};
    switch (at->kind) {
      case kDChoice:
      case kDInterleave:
        next[0] = at->p1;
        next[1] = at->p2;
        break;
      case kDGroup:
        next[0] = at->p1;
        // The second part can supply the next start tag only if the first may be skipped.
        if (at->p1->nullable) next[1] = at->p2;
        break;
      case kDOneOrMore:
        next[0] = at->p1;
        break;
      case kDAfter:
        // Only the open element's own content is walked; what follows belongs after its end tag.
        next[0] = at->p1;
        failure.end_allowed = failure.end_allowed || at->p1->nullable;
        break;
      case kDElement:
        // Elements that take a class of names have no single name to report and are left out.
        if (at->source->name != nullptr && !at->source->any_name) failure.expected.add(at->source->name);
        break;
      default:
        break;
    }
    for (const DPattern *n : next)
      if (n != nullptr && !pending.push(n)) return;
  }
}

// Records the first refused event; later ones are passed over.
void record(RngDeriveFailure *failure, RngDeriveFailure::Event event, QuorvelElement *element,
            const char *attribute = nullptr) {
  if (failure == nullptr || failure->event != RngDeriveFailure::kNone) return;
  failure->event = event;
  failure->element = element;
  failure->attribute = attribute;
}

// Null does not count as refused, since it means the pass gave up and no verdict exists.
bool refused(const DPattern *p) { return p != nullptr && p->kind == kDNotAllowed; }

// Start tag, attributes and end of attributes of one element.
const DPattern *open_element(Deriver &d, const DPattern *p, QuorvelElement *element, RngDeriveFailure *failure) {
  d.set_context_element(element);
  // The namespace is looked up only once it can matter. Results remembered earlier under "" stay
  // valid, because the patterns they were made for contain no element that names a namespace or a
  // class of names.
  const char *ns = d.namespaces_matter() ? quorvel_element_namespace(element) : "";
  // Kept because the refused result no longer says which names would have been accepted.
  const DPattern *before = p;
  p = d.start_tag_open(p, element, quorvel_element_name(element), ns != nullptr ? ns : "");
  // Without a failure to fill in, a refused pattern goes on below, where attribute and
  // start_tag_close leave it refused.
  if (refused(p) && failure != nullptr && failure->event == RngDeriveFailure::kNone && before != nullptr) {
    record(failure, RngDeriveFailure::kStartTag, element);
    expected_names(before, *failure);
    return p;
  }
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a != nullptr && p != nullptr;
       a = quorvel_attribute_next(a)) {
    const char *name = quorvel_attribute_get_name(a);
    if (rng_is_namespace_declaration(name)) continue;
    const char *value = quorvel_attribute_get_value(element, a);
    const char *ns = quorvel_attribute_namespace_uri(a);
    // Has to be set before each attribute call, which reads it from the Deriver.
    d.set_attribute_namespace(ns != nullptr ? ns : "");
    p = d.attribute(p, name, value != nullptr ? value : "");
    if (refused(p)) {
      record(failure, RngDeriveFailure::kAttribute, element, name);
      return p;
    }
  }
  p = d.start_tag_close(p);
  // A refusal at this point means that a required attribute is missing.
  if (refused(p)) record(failure, RngDeriveFailure::kAttributesEnd, element);
  return p;
}

// The text of an element without child elements (white space alone may
// also be left unmatched).
const DPattern *leaf_text(Deriver &d, const DPattern *p, QuorvelElement *element) {
  const char *text = quorvel_element_text(element);
  d.set_context_element(element);
  return d.element_text(p, text, std::strlen(text));
}

}  // namespace

// Returns 1 if the document matches, 0 if it does not, and -1 if the pass gave up, for instance on
// memory, the node or depth bound, or a reference it cannot resolve. The failure is meaningful
// only with 0.
int rng_derive_document(const RngValidateContext &context, const RngPattern *start, QuorvelElement *root,
                        RngDeriveFailure *failure) {
  Deriver d(context);
  if (!d.begin()) return -1;
  const DPattern *p = d.convert_chain(start);
  if (p == nullptr) return -1;
  struct Frame {
    QuorvelElement *element;
    // Null means that no children are left, so the next round takes the end tag. Elements without
    // child elements start out that way, their text having been read already.
    QuorvelNode *next;  // the next child node to read
  };
  GrowableArray<Frame, 32> stack;
  TextRun run;
  p = open_element(d, p, root, failure);
  if (p == nullptr || !stack.push(Frame{root, nullptr})) return -1;
  if (has_child_element(root)) {
    stack.back().next = quorvel_node_first_child(quorvel_element_as_node(root));
  } else if (!refused(p)) {
    p = leaf_text(d, p, root);
    if (refused(p)) record(failure, RngDeriveFailure::kText, root);
  }
  while (!stack.empty() && p != nullptr && p->kind != kDNotAllowed) {
    Frame &frame = stack.back();
    QuorvelNode *node = frame.next;
    if (node == nullptr) {
      p = d.end_tag(p);
      if (refused(p)) record(failure, RngDeriveFailure::kEndTag, frame.element);
      stack.pop();
      continue;
    }
    // A run of character data (comments and instructions inside it are
    // left out) counts as one text; white space alone between elements is
    // not matched.
    run.clear();
    while (node != nullptr && quorvel_node_get_type(node) != QUORVEL_NODE_ELEMENT) {
      const char *text = character_text(node);
      if (text != nullptr && !run.add(text)) return -1;
      node = quorvel_node_next_sibling(node);
    }
    frame.next = node;
    // Closing a child leaves the context on that child, so it is set back before the parent's text
    // is read.
    d.set_context_element(frame.element);
    // An empty run counts as white space too, so adjacent elements cause no text event.
    if (!all_space(run.text(), run.length())) {
      p = d.text_deriv(p, run.text(), run.length());
      if (refused(p)) record(failure, RngDeriveFailure::kText, frame.element);
    }
    // With no node left, frame.next is already null and the next round ends the element. A refused
    // or null pattern ends the loop itself.
    if (node == nullptr || p == nullptr || refused(p)) continue;
    QuorvelElement *child = quorvel_node_as_element(node);
    // Must be stored before the push below, which may move the stack and leave `frame` dangling.
    frame.next = quorvel_node_next_sibling(node);
    p = open_element(d, p, child, failure);
    if (p == nullptr || !stack.push(Frame{child, nullptr})) return -1;
    if (has_child_element(child)) {
      stack.back().next = quorvel_node_first_child(node);
    } else if (!refused(p)) {
      p = leaf_text(d, p, child);
      if (refused(p)) record(failure, RngDeriveFailure::kText, child);
    }
  }
  if (p == nullptr || d.failed()) return -1;
  // Once the root is closed, p is what the start pattern still expects, and a document that ends
  // here needs that to be nothing.
  return p->kind != kDNotAllowed && p->nullable ? 1 : 0;
}

}  // namespace qv
