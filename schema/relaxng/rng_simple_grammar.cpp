// Grammars in the simplification tree: includes applied, definitions
// combined, nested grammars flattened into one list of uniquely numbered
// definitions, references resolved; then references that loop without an
// element in between refused, and notAllowed and empty propagated.
#include <algorithm>
#include <cstring>

#include "core/errors/stack_guard.h"
#include "core/memory/alloc.h"
#include "schema/relaxng/rng_simple.h"

namespace qv {
namespace {

// A grammar tree becomes a start pattern plus one flat list of definitions, with references turned
// into indexes into that list. SimpleResolver takes nodes from a work list; meeting a grammar, it
// applies includes, combines components of one name, appends the results to the shared definitions
// and queues their bodies under a new scope number. Reduction then marks what the start reaches,
// refuses loops, and has SimpleReducer rewrite the patterns in rounds. It must run after
// resolution, since its steps index the definitions by target.
constexpr int kSimpleMaxReduceDepth = 4096;

// The scope is the number of the grammar the node stands in, or -1 outside a grammar; names are
// looked up in it.
struct ResolveWork {
  SNode *node;
  int scope;
};

bool same_name(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

class SimpleResolver {
 public:
  explicit SimpleResolver(RngSimplifier &s) : s_(s) {}
  ~SimpleResolver() { rt_free(slots_); }
  SimpleResolver(const SimpleResolver &) = delete;
  SimpleResolver &operator=(const SimpleResolver &) = delete;

  bool run(SNode *root) {
    if (root->kind == kSGrammar) {
      int scope = -1;
      SNode *start = grammar(root, -1, &scope);
      if (start == nullptr) return false;
      s_.start = start;
      if (!work_.push(ResolveWork{start, scope})) return s_.out_of_memory();
    } else {
      s_.start = root;
      // A bare pattern as root has no definitions around it. A ref directly in it finds nothing
      // under scope -1 and is reported as undefined; grammars nested inside still work.
      if (!work_.push(ResolveWork{root, -1})) return s_.out_of_memory();
    }
    while (!work_.empty()) {
      ResolveWork w = work_.back();
      work_.pop();
      if (!visit(w)) return false;
    }
    return true;
  }

 private:
  bool visit(ResolveWork w) {
    SNode *n = w.node;
    if (n->kind == kSRef || n->kind == kSParentRef) {
      int scope = w.scope;
      if (n->kind == kSParentRef) {
        if (scope < 0 || parents_[static_cast<size_t>(scope)] < 0)
          return s_.fail(n->line, "parentRef \"%s\": no enclosing grammar", n->name);
        // With grammar 1 nested in grammar 0, parents_ is {-1, 0}: a parentRef in scope 1 is
        // looked up in scope 0, and one in scope 0 is an error.
        scope = parents_[static_cast<size_t>(scope)];
      }
      n->target = find(n->name, scope);
      if (n->target < 0) return s_.fail(n->line, "reference to undefined pattern \"%s\"", n->name);
      // From here both sorts of reference are alike, so later passes need to know only kSRef; the
      // name is kept for messages.
      n->kind = kSRef;
      return true;
    }
    if (n->kind == kSGrammar) {
      int scope = -1;
      SNode *start = grammar(n, w.scope, &scope);
      if (start == nullptr) return false;
      // The start is copied over the grammar node, so that whatever points at this node, be it a
      // parent, a sibling or a definition's body, now sees the pattern. The sibling link belongs
      // to the old place and must be put back. The node is queued again because the start may
      // itself be a reference or another grammar, to be resolved in the inner scope.
      SNode *next = n->next;
      *n = *start;
      n->next = next;
      return work_.push(ResolveWork{n, scope}) || s_.out_of_memory();
    }
    for (SNode *c = n->first; c != nullptr; c = c->next)
      if (!work_.push(ResolveWork{c, w.scope})) return s_.out_of_memory();
    return true;
  }

  static uint64_t key(const char *name, int scope) {
    // Adding 1 maps scope -1 to 0. Equal names in different grammars get different starting
    // values, and find() compares the scope as well.
    uint64_t h = 1469598103934665603ull ^ static_cast<uint64_t>(scope + 1);
    for (const char *p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    return h;
  }
  // The index table of the definitions by scope and name: slot holds index + 1.
  bool index_definitions() {
    rt_free(slots_);
    // The capacity stays a power of two, so that the mask can replace a modulo, and more than
    // twice the number of definitions, so that probing always meets a free slot. For 40
    // definitions 82 is needed and 128 is taken.
    capacity_ = 64;
    while (capacity_ < s_.defines.size() * 2 + 2) capacity_ *= 2;
    slots_ = static_cast<int *>(rt_calloc(capacity_, sizeof(int)));
    if (slots_ == nullptr) return s_.out_of_memory();
    for (size_t i = 0; i < s_.defines.size(); ++i) {
      size_t at = key(s_.defines[i].name, s_.defines[i].scope) & (capacity_ - 1);
      while (slots_[at] != 0) at = (at + 1) & (capacity_ - 1);
      // Stored plus one, because zero from rt_calloc marks a free slot.
      slots_[at] = static_cast<int>(i) + 1;
    }
    indexed_ = s_.defines.size();
    return true;
  }
  int find(const char *name, int scope) {
    // Nested grammars add definitions while references are being resolved, so the table is rebuilt
    // when the count has changed. Indexes already handed out stay right, since definitions are
    // only appended.
    if (indexed_ != s_.defines.size() && !index_definitions()) return -1;
    for (size_t at = key(name, scope) & (capacity_ - 1); slots_[at] != 0; at = (at + 1) & (capacity_ - 1)) {
      const SDefine &d = s_.defines[static_cast<size_t>(slots_[at] - 1)];
      if (d.scope == scope && same_name(d.name, name)) return slots_[at] - 1;
    }
    return -1;
  }

  // The start and define components of a grammar's content, includes
  // applied.
  bool collect(SNode *chain, GrowableArray<SNode *, 64> &out, int depth) {
    // Depth grows by one per include level, so 9 is the deepest accepted with a file limit of 8.
    if (depth > kRngMaxFileDepth + 1) return s_.fail(chain != nullptr ? chain->line : 0, "includes nested too deeply");
    for (SNode *c = chain; c != nullptr; c = c->next) {
      if (c->kind == kSStart || c->kind == kSDefine) {
        if (!out.push(c)) return s_.out_of_memory();
        continue;
      }
      if (c->kind != kSInclude) continue;
      // The components written inside the include replace those of the same name in the included
      // grammar, so both lists are gathered first and compared afterwards.
      GrowableArray<SNode *, 64> own;
      GrowableArray<SNode *, 64> included;
      if (!collect(c->first, own, depth + 1) || !collect(c->loaded->first, included, depth + 1)) return false;
      // Each override must have something to replace; a name the included grammar lacks is an
      // error and not an addition.
      for (size_t i = 0; i < own.size(); ++i) {
        bool overrides = false;
        for (size_t j = 0; j < included.size(); ++j)
          overrides = overrides || (included[j]->kind == own[i]->kind &&
                                    (own[i]->kind == kSStart || same_name(included[j]->name, own[i]->name)));
        if (!overrides) {
          if (own[i]->kind == kSStart) return s_.fail(own[i]->line, "include: the included grammar has no start");
          return s_.fail(own[i]->line, "include: the included grammar has no definition \"%s\"", own[i]->name);
        }
      }
      // With start, a and b included and b overridden, out receives start and a, then the new b.
      // An override removes all included components of that name, even if they were to be
      // combined.
      for (size_t j = 0; j < included.size(); ++j) {
        bool overridden = false;
        for (size_t i = 0; i < own.size(); ++i)
          overridden = overridden || (included[j]->kind == own[i]->kind &&
                                      (own[i]->kind == kSStart || same_name(included[j]->name, own[i]->name)));
        if (!overridden && !out.push(included[j])) return s_.out_of_memory();
      }
      for (size_t i = 0; i < own.size(); ++i)
        if (!out.push(own[i])) return s_.out_of_memory();
    }
    return true;
  }

  // Combines the components of one name (or the starts) into one pattern.
  // `items` is sorted; the components of `first`'s name start at `from`.
  SNode *combine(GrowableArray<SNode *, 64> &items, size_t from, SNode *first) {
    // Consumes a run of equal names by setting its entries to null, which is how the loop in
    // grammar() knows to skip them.
    const char *name = first->kind == kSStart ? nullptr : first->name;
    const char *how = nullptr;
    int plain = 0;
    SNode *head = nullptr;
    SNode **tail = &head;
    int count = 0;
    for (size_t i = from; i < items.size(); ++i) {
      SNode *item = items[i];
      if (item == nullptr) continue;
      if (item->kind != first->kind || (name != nullptr && !same_name(item->name, name))) break;
      items[i] = nullptr;
      if (item->combine == nullptr) {
        // One component of a name may omit combine; the others have to agree on a single method.
        if (++plain > 1)
          return s_.fail(item->line, name != nullptr ? "\"%s\" is defined twice without combine"
                                                     : "%sthe start is given twice without combine",
                         name != nullptr ? name : ""),
                 nullptr;
      } else if (how != nullptr && !same_name(how, item->combine)) {
        return s_.fail(item->line, "%s%s combined both by choice and by interleave", name != nullptr ? name : "start",
                       ""),
               nullptr;
      } else {
        how = item->combine;
      }
      SNode *body = item->first;
      // Cuts the body from its old siblings before it is linked into the new chain.
      body->next = nullptr;
      *tail = body;
      tail = &body->next;
      ++count;
    }
    // A lone component needs no wrapper, whatever its combine says.
    if (count == 1) return head;
    // With two or more components at most one lacks combine, so how is set here.
    SNode *combined = s_.node(same_name(how, "interleave") ? kSInterleave : kSChoice, first->line);
    if (combined != nullptr) combined->first = head;
    return combined;
  }

  SNode *grammar(SNode *g, int parent, int *scope_out) {
    // The index in parents_ is the scope number, so it has to be taken before the push.
    const int scope = static_cast<int>(parents_.size());
    if (!parents_.push(parent)) return s_.out_of_memory(), nullptr;
    *scope_out = scope;
    GrowableArray<SNode *, 64> items;
    if (!collect(g->first, items, 0)) return nullptr;
    // Components of one name side by side (starts first), in document
    // order within a name.
    struct Keyed {
      SNode *node;
      // std::sort does not keep equal elements in order, so the original position breaks ties.
      // Without it the operands of a combined pattern could change places.
      size_t order;
    };
    auto *keyed = static_cast<Keyed *>(rt_alloc((items.size() + 1) * sizeof(Keyed)));
    if (keyed == nullptr) return s_.out_of_memory(), nullptr;
    for (size_t i = 0; i < items.size(); ++i) keyed[i] = Keyed{items[i], i};
    std::sort(keyed, keyed + items.size(), [](const Keyed &a, const Keyed &b) {
      const bool a_start = a.node->kind == kSStart;
      const bool b_start = b.node->kind == kSStart;
      if (a_start != b_start) return a_start;
      // Names are compared only between two defines; starts rank equal and fall back to their
      // position.
      const int order = a_start ? 0 : std::strcmp(a.node->name, b.node->name);
      return order != 0 ? order < 0 : a.order < b.order;
    });
    for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].node;
    rt_free(keyed);
    SNode *start = nullptr;
    const size_t first_define = s_.defines.size();
    for (size_t i = 0; i < items.size(); ++i) {
      SNode *item = items[i];
      if (item == nullptr) continue;
      SNode *body = combine(items, i, item);
      if (body == nullptr) return nullptr;
      if (item->kind == kSStart) {
        start = body;
      } else if (!s_.defines.push(SDefine{item->name, body, item->line, scope, false})) {
        return s_.out_of_memory(), nullptr;
      }
    }
    if (start == nullptr) return s_.fail(g->line, "the grammar has no start"), nullptr;
    // Only the definitions this grammar added are queued. The start is left to the caller, which
    // either queues it directly or first copies it into the nested grammar's node.
    for (size_t i = first_define; i < s_.defines.size(); ++i)
      if (!work_.push(ResolveWork{s_.defines[i].body, scope})) return s_.out_of_memory(), nullptr;
    return start;
  }

  RngSimplifier &s_;
  GrowableArray<ResolveWork, 256> work_;
  GrowableArray<int, 16> parents_;
  int *slots_ = nullptr;
  size_t capacity_ = 0;
  // No real count has this value, so the first find() builds the table even when there are no
  // definitions.
  size_t indexed_ = static_cast<size_t>(-1);
};

// notAllowed and empty carried up to where they decide (RELAX NG 4.20, 4.21).
class SimpleReducer {
 public:
  explicit SimpleReducer(RngSimplifier &s) : s_(s) {}
  bool changed = false;

  // Returns the node to put in n's place, often n itself, or null once the message is set. The
  // caller must store the result, or the simplification is lost.
  SNode *reduce(SNode *n, int depth) {
    if (depth > kSimpleMaxReduceDepth || !stack_left()) return s_.fail(n->line, "patterns nested too deeply"), nullptr;
    if (n->kind == kSRef) {
      const SNode *body = s_.defines[static_cast<size_t>(n->target)].body;
      // Looks at the body's kind without descending into it, so recursive grammars cannot trap the
      // reducer.
      if (body->kind == kSNotAllowed || body->kind == kSEmpty) return become(n, body->kind);
      return n;
    }
    if (n->kind == kSName || n->kind == kSAnyName || n->kind == kSNsName || n->kind == kSValue) return n;
    SNode *head = nullptr;
    SNode **tail = &head;
    bool any_not_allowed = false;
    int kept = 0;
    bool had_empty = false;
    SNode *next_child = nullptr;
    for (SNode *c = n->first; c != nullptr; c = next_child) {
      // Saved first, because the child's link is cleared when it moves to the rebuilt chain.
      next_child = c->next;
      SNode *r = reduce(c, depth + 1);
      if (r == nullptr) return nullptr;
      if (r != c) changed = true;
      r->next = nullptr;
      if (r->kind == kSNotAllowed) {
        any_not_allowed = true;
        // A choice merely loses an alternative that cannot match, and an except loses one that
        // excludes nothing.
        if (n->kind == kSChoice) continue;
        if (n->kind == kSExcept) continue;
      }
      // Empty adds nothing to a group or interleave: group(empty, text) keeps one child and
      // becomes plain text.
      if (r->kind == kSEmpty && (n->kind == kSGroup || n->kind == kSInterleave)) continue;
      if (r->kind == kSEmpty && n->kind == kSChoice) {
        // One empty must survive in a choice, since it makes the choice optional; further ones are
        // duplicates.
        if (had_empty) continue;
        had_empty = true;
      }
      if (r->kind == kSExcept && r->first == nullptr) continue;
      *tail = r;
      tail = &r->next;
      ++kept;
    }
    n->first = head;
    switch (n->kind) {
      case kSChoice:
      case kSGroup:
      case kSInterleave:
        if (any_not_allowed && n->kind != kSChoice) return become(n, kSNotAllowed);
        // A choice with no alternatives left can match nothing, while a group whose operands were
        // all empty matches nothing but emptiness.
        if (kept == 0) return become(n, n->kind == kSChoice ? kSNotAllowed : kSEmpty);
        if (kept == 1) return head;
        return n;
      case kSOneOrMore:
        if (any_not_allowed) return become(n, kSNotAllowed);
        // The child is still there at this point: only choices, groups, interleaves and excepts
        // drop notAllowed or empty children.
        if (head->kind == kSEmpty) return become(n, kSEmpty);
        return n;
      case kSList:
      case kSAttribute:
        if (any_not_allowed) return become(n, kSNotAllowed);
        return n;
      default:
        // An element stays even when its content is notAllowed; the element is not rewritten.
        return n;
    }
  }

 private:
  SNode *become(SNode *n, SKind kind) {
    SNode *r = s_.node(kind, n->line);
    changed = true;
    return r;
  }
  RngSimplifier &s_;
};

// Marks the definitions the start reaches.
bool simple_mark_reachable(RngSimplifier &s) {
  // Cleared first because reduce() marks twice, and old marks would keep dropped definitions
  // alive.
  for (size_t i = 0; i < s.defines.size(); ++i) s.defines[i].reachable = false;
  GrowableArray<SNode *, 256> pending;
  if (!pending.push(s.start)) return s.out_of_memory();
  while (!pending.empty()) {
    SNode *n = pending.back();
    pending.pop();
    if (n->kind == kSRef) {
      SDefine &d = s.defines[static_cast<size_t>(n->target)];
      if (!d.reachable) {
        d.reachable = true;
        if (!pending.push(d.body)) return s.out_of_memory();
      }
    }
    for (SNode *c = n->first; c != nullptr; c = c->next)
      if (!pending.push(c)) return s.out_of_memory();
  }
  return true;
}

// A reference may come back to its own definition only through an element.
bool simple_check_loops(RngSimplifier &s) {
  const size_t count = s.defines.size();
  // 0 is not yet visited, 1 is open on the current path, 2 is finished.
  auto *state = static_cast<unsigned char *>(rt_calloc(count + 1, 1));
  if (state == nullptr) return s.out_of_memory();
  struct Frame {
    // A frame without node enters its definition, or closes it when leaving is set; a frame with
    // node is a pattern inside that definition.
    int define;
    SNode *node;
    bool leaving;
  };
  GrowableArray<Frame, 256> stack;
  bool ok = true;
  for (size_t root = 0; root < count && ok; ++root) {
    if (!s.defines[root].reachable || state[root] != 0) continue;
    if (!stack.push(Frame{static_cast<int>(root), nullptr, false})) ok = s.out_of_memory();
    while (ok && !stack.empty()) {
      Frame f = stack.back();
      stack.pop();
      const auto d = static_cast<size_t>(f.define);
      if (f.node == nullptr) {
        if (f.leaving) {
          state[d] = 2;
          continue;
        }
        if (state[d] == 2) continue;
        state[d] = 1;
        // The closing frame lies under the body, so it comes up only after everything the body
        // pushed. The definition stays in state 1 for exactly that time.
        if (!stack.push(Frame{f.define, nullptr, true}) || !stack.push(Frame{f.define, s.defines[d].body, false}))
          ok = s.out_of_memory();
        continue;
      }
      SNode *n = f.node;
      // Recursion through an element is legal, so its content is not followed. Definitions used
      // only there are covered when the outer loop takes them as roots.
      if (n->kind == kSElement) continue;
      if (n->kind == kSRef) {
        const auto t = static_cast<size_t>(n->target);
        // With a referring to b and b back to a, a is still open when b's reference is met, and
        // the loop is refused.
        if (state[t] == 1) {
          ok = s.fail(n->line, "reference to \"%s\" loops back without an element", n->name);
        } else if (state[t] == 0 && !stack.push(Frame{n->target, nullptr, false})) {
          ok = s.out_of_memory();
        }
        continue;
      }
      for (SNode *c = n->first; c != nullptr && ok; c = c->next)
        if (!stack.push(Frame{f.define, c, false})) ok = s.out_of_memory();
    }
  }
  rt_free(state);
  return ok;
}

}  // namespace

bool RngSimplifier::resolve(SNode *root) {
  SimpleResolver resolver(*this);
  return resolver.run(root);
}

bool RngSimplifier::reduce() {
  // Loops are looked for before anything is rewritten, so one inside an alternative that reduction
  // would drop is refused too.
  if (!simple_mark_reachable(*this) || !simple_check_loops(*this)) return false;
  // A change may need further rounds to spread. If definition 0 is a reference to 1, 1 to 2, and 2
  // is notAllowed, the first round rewrites 1 after 0 was already visited, and the second rewrites
  // 0.
  for (int round = 0; round < 64; ++round) {
    SimpleReducer reducer(*this);
    SNode *s = reducer.reduce(start, 0);
    if (s == nullptr) return false;
    start = s;
    for (size_t i = 0; i < defines.size(); ++i) {
      if (!defines[i].reachable) continue;
      SNode *body = reducer.reduce(defines[i].body, 0);
      if (body == nullptr) return false;
      defines[i].body = body;
    }
    if (!reducer.changed) break;
  }
  // Rewriting may have removed the last reference to a definition, and later checks such as
  // every_pattern() go by these marks.
  return simple_mark_reachable(*this);
}

}  // namespace qv
