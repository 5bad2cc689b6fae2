// The restrictions RELAX NG puts on a simplified grammar: name classes
// (section 4.16), prohibited paths (7.1), string sequences (7.2),
// attributes that may repeat (7.3) and interleave (7.4).
#include <cstring>

#include "core/errors/stack_guard.h"
#include "core/memory/alloc.h"
#include "schema/relaxng/rng_simple.h"

namespace qv {
namespace {

// Two passes over the resolved tree refuse what a well-formed grammar may still get wrong. The
// early one tests each definition by itself, for name classes and datatypes, while unreachable
// definitions are still there. The later one runs a SimpleChecker, which first walks down from the
// start carrying the surrounding context as flags, then goes over the start and the reachable
// definitions for content types and clashing names. It follows references by their target index,
// so resolution has to come first, and references that loop without an element must be refused
// before it, because type() recurses through them.
constexpr const char *kSimpleXmlnsUri = "http://www.w3.org/2000/xmlns";
constexpr const char *kUnnamed = "\x01";  // a namespace or local name no document has
constexpr int kSimpleMaxCheckDepth = 4096;

bool same_string(const char *a, const char *b) { return std::strcmp(a, b) == 0; }

// The names of a name class that decide whether it shares a name with
// another one: its own names, and a made-up name for each class of names.
bool nc_representatives(const SNode *nc, GrowableArray<const char *, 32> &out) {
  // The output is flat: a namespace, then its local name, so nsName u yields the pair (u,
  // kUnnamed). Names inside an except are collected too although the class rejects them; overlap()
  // therefore tests each pair against both classes. False only when a push fails.
  GrowableArray<const SNode *, 16> pending;
  if (!pending.push(nc)) return false;
  while (!pending.empty()) {
    const SNode *n = pending.back();
    pending.pop();
    bool ok = true;
    if (n->kind == kSName) ok = out.push(n->ns) && out.push(n->name);
    if (n->kind == kSNsName) ok = out.push(n->ns) && out.push(kUnnamed);
    if (n->kind == kSAnyName) ok = out.push(kUnnamed) && out.push(kUnnamed);
    for (const SNode *c = n->first; c != nullptr && ok; c = c->next) ok = pending.push(c);
    if (!ok) return false;
  }
  return true;
}

// Looks at n and what lies below it, not at its siblings. Passing the same kind twice asks for
// that one kind.
bool nc_contains_kind(const SNode *n, SKind a, SKind b) {
  GrowableArray<const SNode *, 16> pending;
  if (!pending.push(n)) return false;
  while (!pending.empty()) {
    const SNode *x = pending.back();
    pending.pop();
    if (x->kind == a || x->kind == b) return true;
    for (const SNode *c = x->first; c != nullptr; c = c->next)
      if (!pending.push(c)) return false;
  }
  return false;
}

// What one operand of a group or interleave holds at its top: attribute
// and element name classes, and whether text.
struct OperandTop {
  // The entries are name class nodes, the first child of the pattern, and not the attribute or
  // element nodes themselves.
  GrowableArray<const SNode *, 16> attributes;
  GrowableArray<const SNode *, 16> elements;
  bool text = false;
};

class SimpleChecker {
 public:
  explicit SimpleChecker(RngSimplifier &s) : s_(s) {}

  bool run() {
    const size_t count = s_.defines.size();
    // One 64-bit word per definition: bit number f is set once the body has been queued under flag
    // set f. The extra entry keeps the allocation from being empty when there are no definitions.
    seen_ = static_cast<uint64_t *>(rt_calloc(count + 1, sizeof(uint64_t)));
    types_ = static_cast<signed char *>(rt_alloc(count + 1));
    if (seen_ == nullptr || types_ == nullptr) return s_.out_of_memory();
    // The entries are one byte wide, so a byte fill can store the negative kUnknown in each.
    std::memset(types_, kUnknown, count + 1);
    return paths() && every_pattern();
  }
  ~SimpleChecker() {
    rt_free(seen_);
    rt_free(types_);
  }
  SimpleChecker(const SimpleChecker &) = delete;
  SimpleChecker &operator=(const SimpleChecker &) = delete;

 private:
  // Six bits give flag sets from 0 to 63, just enough to serve as bit numbers in a seen_ word:
  // kAttr with kOne is 3, marked by 1ull << 3. A seventh flag would need a wider word.
  enum Flag : unsigned { kAttr = 1, kOne = 2, kOneGroup = 4, kList = 8, kExcept = 16, kStart = 32 };
  // The order matters: choices and groups keep the largest type met, so empty < complex < simple.
  // Negative values are not types: kNone is a bad mixture still to be reported, kFailed means the
  // message is already set.
  enum Type : signed char { kEmptyType = 0, kComplex = 1, kSimple = 2, kNone = -1, kFailed = -2, kUnknown = -3 };

  const SNode *body(const SNode *ref) const { return s_.defines[static_cast<size_t>(ref->target)].body; }
  bool is_element(const SNode *n) const {
    return n->kind == kSElement || (n->kind == kSRef && body(n)->kind == kSElement);
  }

  struct Item {
    const SNode *node;
    unsigned flags;
  };

  // When several flags are set the first match names the place, so a pattern under both a list and
  // an attribute is reported as being in the list.
  bool refuse(const SNode *n, const char *what, unsigned flags) {
    const char *where = (flags & kStart) != 0    ? "start"
                        : (flags & kExcept) != 0 ? "data/except"
                        : (flags & kList) != 0   ? "list"
                        : (flags & kAttr) != 0   ? "attribute"
                                                 : "oneOrMore//group";
    return s_.fail(n->line, "%s is not allowed in %s", what, where);
  }

  // Prohibited paths (7.1), walked from the start with the context as flags.
  bool paths() {
    GrowableArray<Item, 256> pending;
    // An explicit stack instead of recursion, so deep grammars cannot exhaust the call stack here.
    if (!pending.push(Item{s_.start, kStart})) return s_.out_of_memory();
    while (!pending.empty()) {
      const Item item = pending.back();
      pending.pop();
      const SNode *n = item.node;
      const unsigned f = item.flags;
      auto push = [&](const SNode *c, unsigned flags) { return pending.push(Item{c, flags}) || s_.out_of_memory(); };
      if (n->kind == kSRef) {
        const size_t d = static_cast<size_t>(n->target);
        const bool element = body(n)->kind == kSElement;
        if (element && (f & (kAttr | kList | kExcept)) != 0) return refuse(n, "an element", f);
        // An element begins a new context, so what surrounds the reference no longer counts inside
        // it; other definitions are walked as if written in place.
        const unsigned flags = element ? 0 : f;
        // A body is walked again only under a flag set it has not had. This ends the walk on
        // grammars that recur through elements, and still checks a definition used both inside and
        // outside a list in both contexts.
        if ((seen_[d] & (1ull << flags)) != 0) continue;
        seen_[d] |= 1ull << flags;
        if (!push(body(n), flags)) return false;
        continue;
      }
      unsigned inner = f;
      switch (n->kind) {
        case kSElement:
          if ((f & (kAttr | kList | kExcept)) != 0) return refuse(n, "an element", f);
          // The first child is the name class; the content pattern follows it.
          if (!push(n->first->next, 0)) return false;
          continue;
        case kSAttribute:
          if ((f & (kAttr | kOneGroup | kList | kExcept | kStart)) != 0) return refuse(n, "an attribute", f);
          // An anyName or nsName buried in a choice or an except counts as well, since the whole
          // name class is searched.
          if ((f & kOne) == 0 && nc_contains_kind(n->first, kSAnyName, kSNsName))
            return s_.fail(n->line, "an attribute with a class of names must be inside oneOrMore");
          if (!push(n->first->next, f | kAttr)) return false;
          continue;
        case kSGroup:
        case kSInterleave:
          if ((f & (kExcept | kStart)) != 0 || (n->kind == kSInterleave && (f & kList) != 0))
            return refuse(n, n->kind == kSGroup ? "group" : "interleave", f);
          // With oneOrMore(group(attribute)) the flags go from kOne (2) to kOne and kOneGroup (6),
          // and the attribute is refused. oneOrMore(attribute) arrives with 2 alone and passes.
          if ((f & kOne) != 0) inner |= kOneGroup;
          break;
        case kSOneOrMore:
          if ((f & (kExcept | kStart)) != 0) return refuse(n, "oneOrMore", f);
          inner |= kOne;
          break;
        case kSList:
          if ((f & (kList | kExcept | kStart)) != 0) return refuse(n, "list", f);
          inner |= kList;
          break;
        case kSText:
          if ((f & (kList | kExcept | kStart)) != 0) return refuse(n, "text", f);
          continue;
        case kSEmpty:
          if ((f & (kExcept | kStart)) != 0) return refuse(n, "empty", f);
          continue;
        case kSData:
        case kSValue:
          if ((f & kStart) != 0) return refuse(n, n->kind == kSData ? "data" : "value", f);
          // Set for the children of data, which is where an except pattern hangs.
          if (n->kind == kSData) inner |= kExcept;
          break;
        default:
          break;
      }
      for (const SNode *c = n->first; c != nullptr; c = c->next)
        if (!push(c, inner)) return false;
    }
    return true;
  }

  // Content types (7.2).
  static bool groupable(int a, int b) { return a == kEmptyType || b == kEmptyType || (a == kComplex && b == kComplex); }
  // Computes the content type bottom-up. A negative result is handed up unchanged, and one() turns
  // kNone into a message at the enclosing element.
  int type(const SNode *n, int depth) {
    if (depth > kSimpleMaxCheckDepth || !stack_left()) return s_.fail(n->line, "patterns nested too deeply"), kFailed;
    switch (n->kind) {
      case kSElement:
        return kComplex;
      case kSRef: {
        if (body(n)->kind == kSElement) return kComplex;
        // Each non-element definition is computed once and its result kept, kNone and kFailed
        // included. The reference stays valid during the recursion because types_ is never
        // resized.
        signed char &known = types_[static_cast<size_t>(n->target)];
        if (known == kUnknown) known = static_cast<signed char>(type(body(n), depth + 1));
        return known;
      }
      case kSText:
        return kComplex;
      case kSData:
      case kSValue:
      case kSList:
        return kSimple;
      case kSChoice: {
        int result = kEmptyType;
        for (const SNode *c = n->first; c != nullptr; c = c->next) {
          const int t = type(c, depth + 1);
          if (t < 0) return t;
          // Only one alternative is matched, so they need not fit each other: choice(empty, data)
          // is simple.
          if (t > result) result = t;
        }
        return result;
      }
      case kSGroup:
      case kSInterleave: {
        int result = kEmptyType;
        for (const SNode *c = n->first; c != nullptr; c = c->next) {
          const int t = type(c, depth + 1);
          if (t < 0) return t;
          // Text beside data compares 1 with 2 and gives kNone; two data patterns give kNone as
          // well, since simple content cannot be grouped even with itself.
          if (!groupable(result, t)) return kNone;
          if (t > result) result = t;
        }
        return result;
      }
      case kSOneOrMore: {
        const int t = type(n->first, depth + 1);
        // Repetition is judged like grouping the pattern with itself, so oneOrMore(data) is
        // refused while oneOrMore(text) stays complex.
        return t >= 0 && !groupable(t, t) ? kNone : t;
      }
      default:
        // Attributes land here too: they add nothing to the content between the tags, so they
        // group with data.
        return kEmptyType;
    }
  }

  // The top of one operand, through references to patterns that are not elements.
  bool top_of(const SNode *root, OperandTop &top) {
    GrowableArray<const SNode *, 64> pending;
    // Definitions already opened for this operand; opening one twice would only add the same name
    // classes again.
    GrowableArray<int, 16> visited;
    if (!pending.push(root)) return s_.out_of_memory();
    while (!pending.empty()) {
      const SNode *n = pending.back();
      pending.pop();
      bool ok = true;
      if (n->kind == kSRef && body(n)->kind == kSElement) {
        ok = top.elements.push(body(n)->first);
      } else if (n->kind == kSRef) {
        bool again = false;
        for (size_t i = 0; i < visited.size(); ++i) again = again || visited[i] == n->target;
        ok = again || (visited.push(n->target) && pending.push(body(n)));
      } else if (n->kind == kSElement) {
        ok = top.elements.push(n->first);
      } else if (n->kind == kSAttribute) {
        ok = top.attributes.push(n->first);
      } else if (n->kind == kSText) {
        top.text = true;
      } else if (n->kind != kSData && n->kind != kSValue && n->kind != kSList) {
        // Groups, choices and repetitions are looked through. Content of elements, attributes,
        // data, value and lists is not, as it does not sit at the operand's top.
        for (const SNode *c = n->first; c != nullptr && ok; c = c->next) ok = pending.push(c);
      }
      if (!ok) return s_.out_of_memory();
    }
    return true;
  }

  bool overlap(const SNode *a, const SNode *b, bool *result) {
    // The return value reports memory only; the answer is in *result. For nsName u against anyName
    // except nsName u, the pair (u, kUnnamed) fails the second class and (kUnnamed, kUnnamed) the
    // first, so they do not overlap.
    GrowableArray<const char *, 32> names;
    if (!nc_representatives(a, names) || !nc_representatives(b, names)) return s_.out_of_memory();
    *result = false;
    for (size_t i = 0; i + 1 < names.size() && !*result; i += 2)
      *result = rng_simple_name_matches(a, names[i], names[i + 1]) && rng_simple_name_matches(b, names[i], names[i + 1]);
    return true;
  }

  bool any_overlap(const GrowableArray<const SNode *, 16> &x, const GrowableArray<const SNode *, 16> &y, bool *found) {
    *found = false;
    for (size_t i = 0; i < x.size() && !*found; ++i)
      for (size_t j = 0; j < y.size() && !*found; ++j)
        if (!overlap(x[i], y[j], found)) return false;
    return true;
  }

  // Attributes of group and interleave operands (7.3) and interleave (7.4).
  bool operands(const SNode *n) {
    // Each unordered pair of operands is compared once, because b starts after a.
    for (const SNode *a = n->first; a != nullptr; a = a->next) {
      OperandTop left;
      if (!top_of(a, left)) return false;
      for (const SNode *b = a->next; b != nullptr; b = b->next) {
        OperandTop right;
        if (!top_of(b, right)) return false;
        bool found = false;
        if (!any_overlap(left.attributes, right.attributes, &found)) return false;
        if (found) return s_.fail(n->line, "the same_string attribute may occur twice");
        // A group fixes the order of its operands, so equal element names or text in two of them
        // are fine; only interleave has to tell them apart.
        if (n->kind != kSInterleave) continue;
        if (!any_overlap(left.elements, right.elements, &found)) return false;
        if (found) return s_.fail(n->line, "interleave: an element name in both operands");
        if (left.text && right.text) return s_.fail(n->line, "interleave: text in both operands");
      }
    }
    return true;
  }

  bool one(const SNode *n) {
    if (n->kind == kSElement || n->kind == kSAttribute) {
      if (n->kind == kSElement) {
        const int t = type(n->first->next, 0);
        if (t == kFailed) return false;
        if (t == kNone) return s_.fail(n->line, "element content mixes data with elements or text");
      }
    }
    if (n->kind == kSGroup || n->kind == kSInterleave) return operands(n);
    return true;
  }

  bool every_pattern() {
    GrowableArray<const SNode *, 256> pending;
    // References have no children and are not followed, so each reachable body is walked once from
    // its own entry and recursive grammars still end.
    bool ok = pending.push(s_.start);
    for (size_t i = 0; i < s_.defines.size() && ok; ++i)
      if (s_.defines[i].reachable) ok = pending.push(s_.defines[i].body);
    if (!ok) return s_.out_of_memory();
    while (!pending.empty()) {
      const SNode *n = pending.back();
      pending.pop();
      if (!one(n)) return false;
      if (n->kind == kSName || n->kind == kSNsName || n->kind == kSAnyName) continue;
      for (const SNode *c = n->first; c != nullptr; c = c->next)
        if (!pending.push(c)) return s_.out_of_memory();
    }
    return true;
  }

  RngSimplifier &s_;
  uint64_t *seen_ = nullptr;
  signed char *types_ = nullptr;
};

// Name classes (RELAX NG 4.16) and built-in datatypes, checked on every
// definition before anything is left out.
bool simple_early_one(RngSimplifier &s, const SNode *n) {
  if (n->kind == kSData || n->kind == kSValue) {
    // An empty library selects the built-in one, which has just string and token and takes no
    // parameters.
    if (n->library[0] == '\0') {
      if (!same_string(n->type, "string") && !same_string(n->type, "token"))
        return s.fail(n->line, "datatype \"%s\" is not in the built-in library", n->type);
      for (const SNode *c = n->first; c != nullptr; c = c->next)
        if (c->kind == kSParam) return s.fail(c->line, "the built-in datatypes take no parameters");
    } else if (!same_string(n->library, "http://www.w3.org/2001/XMLSchema-datatypes")) {
      return s.fail(n->line, "datatype library \"%s\" is not supported", n->library);
    }
  }
  if (n->kind != kSElement && n->kind != kSAttribute) return true;
  // From here on only the name class of the element or attribute is walked, not its content.
  GrowableArray<const SNode *, 16> pending;
  if (!pending.push(n->first)) return s.out_of_memory();
  while (!pending.empty()) {
    const SNode *x = pending.back();
    pending.pop();
    // The first child of anyName or nsName is its except, so the class itself is not counted as
    // lying inside it.
    if (x->kind == kSAnyName && x->first != nullptr && nc_contains_kind(x->first, kSAnyName, kSAnyName))
      return s.fail(x->line, "anyName inside the except of anyName");
    if (x->kind == kSNsName && x->first != nullptr && nc_contains_kind(x->first, kSAnyName, kSNsName))
      return s.fail(x->line, "anyName or nsName inside the except of nsName");
    // The walk also enters excepts, so an xmlns name is refused there too.
    if (n->kind == kSAttribute && (x->kind == kSName || x->kind == kSNsName) &&
        (same_string(x->ns, kSimpleXmlnsUri) || (x->kind == kSName && x->ns[0] == '\0' && same_string(x->name, "xmlns"))))
      return s.fail(x->line, "an attribute may not be named xmlns nor be in the xmlns namespace");
    for (const SNode *c = x->first; c != nullptr; c = c->next)
      if (!pending.push(c)) return s.out_of_memory();
  }
  return true;
}

}  // namespace

// An except turns the answer round: nsName u except name x accepts (u, y) and rejects (u, x). The
// except node is first and its name class is first->first. Kinds that are not name classes match
// nothing.
bool rng_simple_name_matches(const SNode *nc, const char *ns, const char *local) {
  switch (nc->kind) {
    case kSName:
      return same_string(nc->ns, ns) && same_string(nc->name, local);
    case kSNsName:
      if (!same_string(nc->ns, ns)) return false;
      return nc->first == nullptr || !rng_simple_name_matches(nc->first->first, ns, local);
    case kSAnyName:
      return nc->first == nullptr || !rng_simple_name_matches(nc->first->first, ns, local);
    case kSChoice:
      for (const SNode *c = nc->first; c != nullptr; c = c->next)
        if (rng_simple_name_matches(c, ns, local)) return true;
      return false;
    default:
      return false;
  }
}

bool RngSimplifier::check_early() {
  GrowableArray<const SNode *, 256> pending;
  bool ok = pending.push(start);
  // Unreachable definitions are included, so an error in an unused one is still reported.
  for (size_t i = 0; i < defines.size() && ok; ++i) ok = pending.push(defines[i].body);
  if (!ok) return out_of_memory();
  while (!pending.empty()) {
    const SNode *n = pending.back();
    pending.pop();
    if (!simple_early_one(*this, n)) return false;
    for (const SNode *c = n->first; c != nullptr; c = c->next)
      if (!pending.push(c)) return out_of_memory();
  }
  return true;
}

bool RngSimplifier::check() {
  SimpleChecker checker(*this);
  return checker.run();
}

}  // namespace qv
