// Walking the instance tree: each element is checked against its global
// declaration or the local declaration its parent's content model gives
// it. The walk keeps its own stack of open elements, so a document of any
// depth is walked in bounded machine stack; an element's messages come in
// the order attributes, content model, descendants, assertions, text.
// Each element's name and namespace are read once, when its parent lists
// its children, and numbered as a symbol of the run: the symbol keeps the
// global declaration found for the pair and drives the content models'
// deterministic automata.
#include <cstdio>
#include <cstring>
#include <new>

#include "core/memory/alloc.h"
#include "core/memory/growable_array.h"
#include "core/records/node.h"
#include "schema/xsd/content/content.h"
#include "schema/xsd/validation/instance_names.h"
#include "schema/xsd/validation/instance_xsi.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/particle_walk.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/validation/validate.h"
#include "schema/xsd/values/xquery_tests.h"

namespace {

// Answers of the lookups by name during one run, keyed by the name and
// namespace texts: each lookup walks a list of the schema, so repeated
// names are answered from here. Type names come from the schema, one
// string each, so a slot is chosen by the name's address; the texts are
// still compared, so equal names at other addresses are answered alike.
template <typename Record>
class LookupMemo {
 public:
  template <typename Find>
  Record *find(const char *name, const char *ns, Find lookup) {
    if (!name) return lookup();
    // The address is mixed so that names allocated close together spread
    // over the whole table.
    const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)) * 0x9E3779B97F4A7C15ULL;
    Slot &slot = slots_[mixed >> (64 - kSlotBits)];
    if (!slot.used || !same(slot.name, name) || !same(slot.ns, ns)) slot = Slot{name, ns, lookup(), true};
    return slot.record;
  }

 private:
  static bool same(const char *a, const char *b) { return a == b || (a && b && std::strcmp(a, b) == 0); }
  static constexpr unsigned kSlotBits = 10;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  struct Slot {
    const char *name = nullptr;  // borrowed from the document or the schema
    const char *ns = nullptr;
    Record *record = nullptr;
    bool used = false;
  };
  Slot slots_[kSlots];
};

constexpr uint32_t kNoSymbol = UINT32_MAX;

uint64_t text_hash(uint64_t h, const char *text) {
  for (const char *p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
  return (h ^ 0xFF) * 1099511628211ULL;  // 0xFF never occurs in UTF-8: ends the text
}

const char *or_empty(const char *ns) { return ns ? ns : ""; }

// Names are short: a plain loop beats a call into the C library.
bool same_bytes(const char *a, const char *b, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// The distinct pairs of local name and namespace met in one run (no
// namespace and the empty one are the same pair), each with the global
// declaration and the identity constraints looked up once. Names are
// hashed with the model's own hash and length of the name, and told apart
// by their bytes.
class Symbols {
 public:
  Symbols() = default;
  ~Symbols() { qv::rt_free(slots_); }
  Symbols(const Symbols &) = delete;
  Symbols &operator=(const Symbols &) = delete;

  // kNoSymbol when memory runs out.
  uint32_t id(const XsdInstanceName &n) {
    const char *key_ns = or_empty(n.ns);
    uint64_t h = (static_cast<uint64_t>(n.hash) << 32 | n.length) * 0x9E3779B97F4A7C15ULL;
    if (*key_ns) h = text_hash(h, key_ns);
    if (slot_count_) {
      size_t mask = slot_count_ - 1;
      for (size_t i = (h >> 20) & mask; slots_[i]; i = (i + 1) & mask) {
        const Symbol &s = symbols_[slots_[i] - 1];
        if (s.hash == h && s.length == n.length && same_bytes(s.name, n.name, n.length) &&
            (s.ns == key_ns || std::strcmp(s.ns, key_ns) == 0))
          return slots_[i] - 1;
      }
    }
    if (symbols_.size() >= kNoSymbol - 1) return kNoSymbol;
    if ((symbols_.size() + 1) * 2 > slot_count_ && !grow()) return kNoSymbol;
    if (!symbols_.push(Symbol{n.name, key_ns, h, n.length, nullptr, nullptr, false, false})) return kNoSymbol;
    size_t mask = slot_count_ - 1;
    size_t i = (h >> 20) & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = static_cast<uint32_t>(symbols_.size());
    return static_cast<uint32_t>(symbols_.size() - 1);
  }

  const XsdElementDecl *declaration(const QuorvelXsd *xsd, uint32_t id, const char *name, const char *ns) {
    if (id == kNoSymbol) return xsd_find_element_exact(xsd, name, ns);
    Symbol &s = symbols_[id];
    if (!s.looked_up) {
      s.declaration = xsd_find_element_exact(xsd, name, ns);
      s.looked_up = true;
    }
    return s.declaration;
  }

  const XsdIdentityConstraintSet *identity_set(const QuorvelXsd *xsd, uint32_t id, const char *name, const char *ns) {
    if (id == kNoSymbol) return xsd_identity_set(xsd, name, ns);
    Symbol &s = symbols_[id];
    if (!s.identity_looked_up) {
      s.identity = xsd_identity_set(xsd, name, ns);
      s.identity_looked_up = true;
    }
    return s.identity;
  }

 private:
  struct Symbol {
    const char *name;  // borrowed from the document
    const char *ns;    // "" for none
    uint64_t hash;
    uint32_t length;
    const XsdElementDecl *declaration;
    const XsdIdentityConstraintSet *identity;
    bool looked_up;
    bool identity_looked_up;
  };
  bool grow() {
    size_t slot_count = slot_count_ ? slot_count_ * 2 : 256;
    auto *slots = static_cast<uint32_t *>(qv::rt_calloc(slot_count, sizeof(uint32_t)));
    if (!slots) return false;
    for (size_t s = 0; s < symbols_.size(); ++s) {
      size_t i = (symbols_[s].hash >> 20) & (slot_count - 1);
      while (slots[i]) i = (i + 1) & (slot_count - 1);
      slots[i] = static_cast<uint32_t>(s + 1);
    }
    qv::rt_free(slots_);
    slots_ = slots;
    slot_count_ = slot_count;
    return true;
  }

  qv::GrowableArray<Symbol, 64> symbols_;
  uint32_t *slots_ = nullptr;  // symbol index + 1 by hash, 0 empty
  size_t slot_count_ = 0;
};

// What a content model says of a child by its local name: the local
// declaration that gives its type, or that only a wildcard that skips its
// content can take it.
struct LocalChild {
  const XsdParticle *particle;
  bool skipped;
  // Particles of the name give different fixed values: which one the child
  // matched is not known here, so no fixed value is checked.
  bool fixed_varies = false;
};

// The answers of content models for children, remembered per model and
// child symbol.
class LocalTypeMemo {
 public:
  template <typename Find>
  LocalChild find(const XsdComplexType *type, uint32_t symbol, Find search) {
    if (symbol == kNoSymbol) return search();
    const uint64_t key =
        (static_cast<uint64_t>(reinterpret_cast<uintptr_t>(type)) ^ (uint64_t{symbol} << 40)) * 0x9E3779B97F4A7C15ULL;
    Slot &slot = slots_[key >> (64 - kSlotBits)];
    if (!slot.used || slot.type != type || slot.symbol != symbol) slot = Slot{type, symbol, search(), true};
    return slot.child;
  }

 private:
  static constexpr unsigned kSlotBits = 11;
  static constexpr size_t kSlots = size_t{1} << kSlotBits;
  struct Slot {
    const XsdComplexType *type = nullptr;
    uint32_t symbol = kNoSymbol;
    LocalChild child{nullptr, false};
    bool used = false;
  };
  Slot slots_[kSlots];
};

// Whether a complex type's model holds a wildcard, remembered per type.
class WildcardModelMemo {
 public:
  bool find(const QuorvelXsd *xsd, const XsdComplexType *type) {
    const uint64_t key = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(type)) * 0x9E3779B97F4A7C15ULL;
    Slot &slot = slots_[(key >> 32) % kSlots];
    if (slot.type != type) slot = Slot{type, xsd_model_has_wildcard(xsd, type->first_child)};
    return slot.has_wildcard;
  }

 private:
  static constexpr size_t kSlots = 1024;
  struct Slot {
    const XsdComplexType *type = nullptr;
    bool has_wildcard = false;
  };
  Slot slots_[kSlots];
};

struct Lookups {
  Symbols symbols;
  WildcardModelMemo wildcard_models;
  LookupMemo<XsdComplexType> complex_types;
  LookupMemo<const XsdComplexTypeAttrs> attribute_records;
  LocalTypeMemo local_types;
  XsdContentCache *content = nullptr;  // NULL: graphs built per check
};

// The children of every open element, in one list: an element's children
// are listed above those of its ancestors and dropped when it is finished.
struct ChildLists {
  qv::GrowableArray<QuorvelElement *, 64> elements;
  qv::GrowableArray<const char *, 64> names;
  qv::GrowableArray<const char *, 64> namespaces;
  qv::GrowableArray<uint32_t, 64> symbols;
  qv::GrowableArray<const char *, 64> default_namespaces;  // in scope at each child
  // The particle that takes each child, where the model has a wildcard and
  // the children fit it that far; NULL elsewhere.
  qv::GrowableArray<const XsdParticle *, 64> taken;

  size_t size() const { return elements.size(); }
  void truncate(size_t size) {
    taken.truncate(size);
    elements.truncate(size);
    names.truncate(size);
    namespaces.truncate(size);
    symbols.truncate(size);
    default_namespaces.truncate(size);
  }
  // The name of the next element listed (elements are pushed first).
  bool push_name(const XsdInstanceName &n, uint32_t symbol) {
    return names.push(n.name) && namespaces.push(n.ns) && symbols.push(symbol) &&
           default_namespaces.push(n.default_ns) && taken.push(nullptr);
  }
};

// An element whose children are being walked.
struct Open {
  QuorvelElement *element;
  const char *name;
  const char *ns;
  const char *default_ns;  // in scope at the element
  const XsdComplexType *type;  // NULL: checked against a simple type name
  const char *type_name;
  const char *type_ns;  // the namespace its type is looked up in
  bool defaulted;     // its declaration gives a value for empty content
  const char *fixed;  // its declaration's fixed value; NULL none
  bool nilled;        // xsi:nil="true": no content, no value
  size_t first;       // its first child in the child lists
  size_t next_child;  // the next child to examine
  size_t end;         // past its last child
  bool lax = false;   // xs:anyType: each child by its global declaration, if any
};

// The element children of an element of type xs:anyType, listed for a lax
// walk; false when memory runs out (the list is then cut back).
bool list_lax_children(Lookups &lookups, ChildLists &children, QuorvelElement *element, const char *default_ns) {
  const size_t first = children.size();
  for (QuorvelElement *c = quorvel_element_first_child_any(element); c; c = quorvel_element_next_sibling_any(c)) {
    XsdInstanceName child_name = xsd_instance_name(c, default_ns);
    if (!children.elements.push(c) || !children.push_name(child_name, lookups.symbols.id(child_name))) {
      children.truncate(first);
      return false;
    }
  }
  return true;
}

void check_content(XsdRun *run, XsdContentCache *cache, const Open &open, const ChildLists &children,
                   size_t first, size_t count, bool with_symbols) {
  const XsdParticle *root = open.type->first_child;
  const char *const *names = children.names.data() + first;
  const char *const *namespaces = children.namespaces.data() + first;
  if (xsd_content_valid_cached(cache, run->xsd, root, run->xsd->target_namespace, names, namespaces,
                               with_symbols ? children.symbols.data() + first : nullptr, count) == 1)
    return;
  // The message names the child that cannot stand where it is, or says
  // the content ended too early, with what the model would take there.
  char expected[320];
  size_t at = xsd_content_diagnose(run->xsd, root, run->xsd->target_namespace, names, namespaces, count, expected,
                                   sizeof expected);
  char text[1024];
  // The message stands at the child that cannot stand where it is, or at
  // the element whose content ended too early.
  QuorvelElement *culprit = at < count ? children.elements[first + at] : open.element;
  char parent[160];
  xsd_clark_name(parent, sizeof parent, open.ns, open.name);
  if (at < count) {
    char child[160];
    xsd_clark_name(child, sizeof child, namespaces[at], names[at]);
    std::snprintf(text, sizeof text,
                  "children do not match the content model (at '%s'): element '%s' is not allowed in '%s'; %s%s",
                  child, child, parent, *expected ? "expected one of " : "expected no more children", expected);
  } else {
    std::snprintf(text, sizeof text,
                  "children do not match the content model: content of '%s' is incomplete; expected one of %s",
                  parent, *expected ? expected : "(none)");
  }
  xsd_report_at(run, culprit, "element", open.name, open.ns, text);
}

constexpr const char *kCharacterDataMessage = "character data is not allowed in element-only content";

// Whether the node is text or CDATA other than white space. Text the
// parser noted as white space only is not read again.
bool is_character_data(const QuorvelNode *n) {
  const char *text = nullptr;
  if (n->kind == QUORVEL_NODE_TEXT) {
    if (n->flags & kTextFlagBlank) return false;
    text = quorvel_text_node_get_content(const_cast<QuorvelNode *>(n));
  } else if (n->kind == QUORVEL_NODE_CDATA) {
    text = quorvel_cdata_node_get_content(const_cast<QuorvelNode *>(n));
  }
  if (!text) return false;
  for (const char *p = text; *p; ++p)
    if (!xsd_space(static_cast<unsigned char>(*p))) return true;
  return false;
}

// No declaration governs the element: its subtree is not assessed (a note
// lost for want of memory is reported as exhausted memory).
void note_unassessed(XsdRun *run, QuorvelElement *element) {
  if (run->xsd->identity_sets) (void)run->unassessed.push(element);
}

// The walk does not descend into this element: the owners of identity
// constraints it gathers are whole only if the element has no children.
void unwalked_children(XsdRun *run, QuorvelElement *element) {
  if (run->owners_complete && quorvel_element_first_child_any(element)) run->owners_complete = false;
}

// Attributes and content model of an element checked against a type name;
// lists its children and returns the open element whose children are to be
// walked next.
Open begin_local(XsdRun *run, Lookups &lookups, ChildLists &children, QuorvelElement *element, const char *name,
                 const char *ns, const char *default_ns, const XsdDeclared &declared, bool nilled) {
  size_t first = children.size();
  const char *type_name = declared.type_name;
  const char *type_ns = declared.type_ns;
  Open open{element, name,  ns,     default_ns, nullptr, type_name, type_ns,
            declared.defaulted, declared.fixed, nilled, first, first, first};
  open.type = lookups.complex_types.find(
      type_name, type_ns, [&] { return xsd_ladder_complex(run->xsd, type_name, type_ns, true); });
  if (nilled) xsd_check_nil_content(run, element, name);
  if (open.type && open.type->abstract)
    xsd_report_at(run, element, "element", name, ns, "cvc-type.2: its type is abstract");
  if (!open.type && type_name && std::strcmp(type_name, "xs:anyType") == 0 && !nilled) {
    // Its content is a lax wildcard: children with a global declaration
    // are assessed by it, the others laxly in turn.
    if (!list_lax_children(lookups, children, element, default_ns)) {
      run->owners_complete = false;
      return open;
    }
    open.lax = true;
    open.type_name = nullptr;
    if (run->xsd->identity_sets && element->attribute_count) (void)run->any_typed.push(element);
    open.end = children.size();
    return open;
  }
  if (!open.type) {
    // A simple type takes no element children (cvc-type.3.1.2); they are
    // not assessed.
    QuorvelElement *first_child = quorvel_element_first_child_any(element);
    const bool simple = type_name && std::strcmp(type_name, "xs:anyType") != 0 &&
                        (xsd_is_builtin_name(type_name) || xsd_find_simple(run->xsd, type_name));
    // Nor attributes other than those of the schema-instance namespace
    // (cvc-type.3.1.1).
    static constexpr XsdComplexTypeAttrs kNoAttributes{};
    if (simple && element->attribute_count) xsd_check_attributes(run, element, &kNoAttributes);
    if (first_child && simple && !nilled)
      xsd_report_at(run, first_child, "element", name, ns,
                    "cvc-type.3.1.2: its type is simple: no element may stand in it");
    for (QuorvelElement *c = first_child; c && simple; c = quorvel_element_next_sibling_any(c))
      note_unassessed(run, c);
    unwalked_children(run, element);
    return open;
  }
  const XsdComplexType *type = open.type;
  const XsdComplexTypeAttrs *record = lookups.attribute_records.find(
      type_name, type_ns, [&] { return xsd_attribute_record(run->xsd, type); });
  // A type without an attribute record declares no attribute: only those
  // of the schema-instance namespace may stand (unless a base it derives
  // from was not known when it was captured).
  static constexpr XsdComplexTypeAttrs kNoAttributes{};
  if (!record && !type->attributes_unknown && !type->pending_extension_base) record = &kNoAttributes;
  if (record) xsd_check_attributes(run, element, record);
  if (nilled) {
    unwalked_children(run, element);
    return open;
  }
  // One pass over the children lists the elements (when the model has
  // particles) and, in element-only content, looks at text until the first
  // character data; the names of the listed elements are fetched from
  // memory meanwhile and read in a second pass over the list.
  const bool element_only = !open.type->mixed && !open.type->simple_content_type;
  const bool listing = open.type->first_child != nullptr;
  bool character_data = false;
  bool listed = true;
  QuorvelElement *first_element = nullptr;
  for (QuorvelNode *n = element_first_child(element), *next = nullptr; n; n = next) {
    // The following sibling's record is fetched while this one is read:
    // the two loads from memory overlap.
    next = node_next_sibling_inline(n);
    if (next) __builtin_prefetch(next);
    if (n->kind != QUORVEL_NODE_ELEMENT) {
      if (element_only && !character_data) character_data = is_character_data(n);
      continue;
    }
    auto *c = reinterpret_cast<QuorvelElement *>(n);
    if (!first_element) first_element = c;
    if (!listing) {
      if (!element_only || character_data) break;
      continue;
    }
    __builtin_prefetch(element_local_name(c));
    if (!children.elements.push(c)) {
      listed = false;
      break;
    }
  }
  bool with_symbols = true;
  for (size_t i = first; listed && i < children.elements.size(); ++i) {
    XsdInstanceName child_name = xsd_instance_name(children.elements[i], default_ns);
    uint32_t symbol = lookups.symbols.id(child_name);
    with_symbols = with_symbols && symbol != kNoSymbol;
    listed = children.push_name(child_name, symbol);
  }
  if (character_data) xsd_report_at(run, element, "element", name, ns, kCharacterDataMessage);
  if (!listed) {
    // Without room for the list, neither the content nor the children are
    // examined (the run reports exhausted memory).
    children.truncate(first);
    run->owners_complete = false;
    return open;
  }
  if (!listing) {
    // Empty content: no child element may stand here.
    if (first_element && !open.type->simple_content_type && !open.type->pending_extension_base) {
      char child[160];
      xsd_clark_name(child, sizeof child, quorvel_element_namespace(first_element),
                     element_name_or_empty(first_element));
      char text[320];
      std::snprintf(text, sizeof text, "children do not match the content model (at '%s'): the content is empty",
                    child);
      xsd_report_at(run, first_element, "element", name, ns, text);
    }
    unwalked_children(run, element);
    return open;
  }
  open.end = children.size();
  check_content(run, lookups.content, open, children, first, open.end - first, with_symbols);
  // Children taken by a wildcard are assessed as its processContents says,
  // whatever particles of the same name stand elsewhere in the model.
  if (open.type->first_child->kind != kParticleAll && lookups.wildcard_models.find(run->xsd, open.type))
    (void)xsd_content_attribute(run->xsd, open.type->first_child, run->xsd->target_namespace,
                                children.names.data() + first, children.namespaces.data() + first, open.end - first,
                                children.taken.data() + first);
  return open;
}

// The declaration-level step of a global element: type alternatives. The
// alternative chosen, NULL when the declared type stands.
const XsdTypeAlternative *begin_global(XsdRun *run, QuorvelElement *element, const XsdElementDecl *decl) {
  const XsdTypeAlternative *chosen = nullptr;
  for (const XsdTypeAlternative *alt = decl->alternatives; alt && !chosen; alt = alt->next)
    if (alt->compiled_test && xsd_xquery_true(alt->compiled_test, run->doc, element, nullptr, nullptr)) chosen = alt;
  return chosen;
}

XsdDeclared global_declared(XsdRun *run, QuorvelElement *element, const char *local, const char *ns,
                            const XsdElementDecl *decl) {
  if (decl->abstract) xsd_report_at(run, element, "element", local, ns, "cvc-elt.2: the declaration is abstract");
  // The type, declared or chosen by an alternative, is looked up in the
  // namespace its QName names.
  const XsdTypeAlternative *alt = begin_global(run, element, decl);
  const char *type_name = alt ? alt->type_name : decl->type_name;
  const char *written_ns = alt ? alt->type_ns : decl->type_ns;
  const char *type_ns = written_ns ? written_ns : ns;
  return XsdDeclared{type_name, type_ns, decl->fixed || decl->default_value, decl->fixed,
                     decl->nillable != 0, decl->block};
}

// The first element particle with a type of that expanded name in the content
// model, at any depth; when there is none, whether no element particle of
// that name (a reference) stands in the model either while a wildcard that
// skips stands there. Without memory for the walk nothing is found, and the
// global declaration of the name serves.
LocalChild local_particle(const QuorvelXsd *xsd, const XsdComplexType *type, const char *local, const char *ns) {
  const XsdParticle *found = nullptr;
  bool named = false;
  bool skipping = false;
  bool varies = false;
  XsdWalkEnd end = xsd_walk_particles(xsd, type->first_child, [&](const XsdParticle *p) {
    if (p->kind == kParticleWildcard) skipping = skipping || p->lax == kXsdProcessSkip;
    if (p->kind != kParticleElement || !xsd_particle_names(p, local, ns)) return true;
    if (!p->type_name) {
      named = true;
      return true;
    }
    if (!found) {
      found = p;
      return true;
    }
    if ((found->fixed == nullptr) != (p->fixed == nullptr) ||
        (found->fixed && std::strcmp(found->fixed, p->fixed) != 0)) {
      varies = true;
      return false;
    }
    return true;
  });
  if (found) return LocalChild{found, false, varies};
  return LocalChild{nullptr, end == XsdWalkEnd::kFinished && !named && skipping};
}

// The element's text against its declaration's fixed value, compared in
// the value space of `type_name` (NULL: character by character, as for
// mixed content). Empty content takes the fixed value.
void check_fixed(XsdRun *run, const Open &open, const char *type_name, const char *type_ns, const char *text) {
  if (!open.fixed || !*text) return;
  if (!xsd_fixed_value_matches(run->xsd, type_name, type_ns, text, open.fixed))
    xsd_report_at(run, open.element, "element", open.name, open.ns, "content does not match the fixed value");
}

// Assertions of the complex type, then the element's text.
void finish(XsdRun *run, const Open &open) {
  QuorvelElement *element = open.element;
  const char *local = open.name;
  if (open.nilled || open.lax) return;
  if (open.type) {
    for (const XsdAssertion *a = open.type->assertions; a; a = a->next)
      if (!xsd_xquery_true(a->compiled_test, run->doc, element, nullptr, nullptr))
        xsd_report_at(run, element, "assertion", local, open.ns, a->test ? a->test : "(invalid)");
    const char *simple = open.type->simple_content_type;
    if (simple || open.fixed) {
      const char *text = quorvel_element_text(element);
      const char *value_type = simple ? xsd_value_type_name(run->xsd, simple) : nullptr;
      if (simple && (*text || !open.defaulted))
        xsd_check_text(run, value_type, text, open.type->ns, "element", local, open.ns, element);
      check_fixed(run, open, value_type, open.type->ns, text);
    }
    return;
  }
  if (!xsd_is_builtin_name(open.type_name) && !xsd_find_simple(run->xsd, open.type_name)) {
    xsd_report_at(run, element, "element", local, open.ns, "type not found in the schema");
    return;
  }
  // Empty content is a value like any other unless the declaration gives
  // one in its place.
  const char *text = quorvel_element_text(element);
  if (*text || !open.defaulted) xsd_check_text(run, open.type_name, text, open.type_ns, "element", local, open.ns, element);
  check_fixed(run, open, open.type_name, open.type_ns, text);
}

// A child a wildcard takes: skip checks nothing below it; lax assesses it
// against the global declaration of its expanded name when there is one;
// strict requires that declaration.
template <typename Enter>
void enter_wildcard_child(XsdRun *run, Lookups &lookups, QuorvelElement *child, uint32_t symbol, const char *name,
                          const char *ns, const char *default_ns, uint32_t process, Enter &enter) {
  XsdDeclared declared{};
  if (process != kXsdProcessSkip) {
    if (const XsdElementDecl *decl = lookups.symbols.declaration(run->xsd, symbol, name, ns)) {
      declared = global_declared(run, child, name, ns, decl);
    } else if (process != kXsdProcessLax) {
      xsd_report_at(run, child, "element", name, ns,
                    "cvc-complex-type.2.4.c: no global declaration of this element, which the strict wildcard "
                    "requires");
    } else {
      // Taken laxly without a declaration: assessed as xs:anyType.
      declared.type_name = "xs:anyType";
      declared.type_ns = nullptr;
    }
  }
  if (declared.type_name) {
    enter(child, name, ns, default_ns, declared);
  } else {
    unwalked_children(run, child);
    note_unassessed(run, child);
  }
}

}  // namespace

void xsd_validate_tree(XsdRun *run, QuorvelElement *root) {
  // The lookup memos take some tens of kilobytes: they live on the heap, so
  // that a thread with a small stack can validate. Without memory the walk
  // does not start, and the failed allocation leaves the run without a
  // verdict.
  struct HeapLookups {
    Lookups *memos = nullptr;
    ~HeapLookups() {
      if (memos == nullptr) return;
      memos->~Lookups();
      qv::rt_free(memos);
    }
  } held;
  if (void *memory = qv::rt_alloc(sizeof(Lookups))) held.memos = new (memory) Lookups();
  if (held.memos == nullptr) return;
  Lookups &lookups = *held.memos;
  qv::GrowableArray<Open, 32> stack;
  ChildLists children;
  lookups.content = xsd_content_cache_new();
  auto enter = [&](QuorvelElement *element, const char *name, const char *ns, const char *default_ns,
                   XsdDeclared declared) {
    bool nilled = xsd_apply_xsi(run, element, name, &declared);
    Open open = begin_local(run, lookups, children, element, name, ns, default_ns, declared, nilled);
    // Without room on the stack the element is finished at once, its
    // children unexamined (the run reports exhausted memory).
    if (!stack.push(open)) {
      if (open.end > open.first) run->owners_complete = false;
      children.truncate(open.first);
      finish(run, open);
    }
  };
  // Every element the walk meets is noted with its constraint set, when the
  // schema has constraints.
  run->owners_complete = run->xsd->identity_sets != nullptr;
  auto meet = [&](QuorvelElement *element, uint32_t symbol, const char *name, const char *ns) {
    if (!run->owners_complete) return;
    if (const XsdIdentityConstraintSet *set = lookups.symbols.identity_set(run->xsd, symbol, name, ns))
      if (!run->owners.push({element, set})) run->owners_complete = false;
  };
  XsdInstanceName at_root = xsd_instance_name_at_top(root);
  const char *root_name = at_root.name;
  const char *root_ns = at_root.ns;
  uint32_t root_symbol = lookups.symbols.id(at_root);
  meet(root, root_symbol, root_name, root_ns);
  XsdDeclared root_declared{};
  if (const XsdElementDecl *decl = lookups.symbols.declaration(run->xsd, root_symbol, root_name, root_ns)) {
    root_declared = global_declared(run, root, root_name, root_ns, decl);
  } else {
    xsd_report_at(run, root, "element", root_name, root_ns, "not declared (strict)");
    note_unassessed(run, root);
  }
  if (root_declared.type_name)
    enter(root, root_name, root_ns, at_root.default_ns, root_declared);
  else
    unwalked_children(run, root);
  while (!stack.empty()) {
    Open &top = stack.back();
    if (top.next_child == top.end) {
      Open done = top;
      stack.pop();
      children.truncate(done.first);
      finish(run, done);
      continue;
    }
    size_t at = top.next_child++;
    const XsdComplexType *parent_type = top.type;
    QuorvelElement *child = children.elements[at];
    // The following siblings are fetched while this child is checked: the
    // record two ahead, and the start tag of the next (whose record was
    // asked for one step earlier).
    if (at + 2 < top.end) __builtin_prefetch(children.elements[at + 2]);
    if (at + 1 < top.end) __builtin_prefetch(children.names[at + 1]);
    const char *name = children.names[at];
    const char *ns = children.namespaces[at];
    uint32_t symbol = children.symbols[at];
    meet(child, symbol, name, ns);
    if (top.lax) {
      enter_wildcard_child(run, lookups, child, symbol, name, ns, children.default_namespaces[at], kXsdProcessLax,
                           enter);
      continue;
    }
    // A local declaration in the parent's content model governs the child;
    // the global declaration of its name serves the references.
    LocalChild local =
        lookups.local_types.find(parent_type, symbol, [&] { return local_particle(run->xsd, parent_type, name, ns); });
    const XsdParticle *particle = local.particle;
    XsdDeclared declared{};
    // In 1.1, a child a wildcard takes must also fit the type of a
    // same-named local declaration of the model (the dynamic check of
    // consistent declarations): it is checked through that declaration.
    const XsdParticle *taken = children.taken[at];
    const bool context_typed = run->xsd->version_11 && particle && particle->type_name;
    if (taken && taken->kind == kParticleWildcard && (taken->lax == kXsdProcessSkip || !context_typed)) {
      enter_wildcard_child(run, lookups, child, symbol, name, ns, children.default_namespaces[at], taken->lax, enter);
      continue;
    }
    if (local.skipped) {
      // A wildcard that skips takes it: neither it nor its content is
      // checked.
      unwalked_children(run, child);
      note_unassessed(run, child);
      continue;
    }
    if (particle && particle->type_name)
      declared = XsdDeclared{particle->type_name, particle->type_ns ? particle->type_ns : ns,
                             particle->has_default != 0, local.fixed_varies ? nullptr : particle->fixed, particle->nillable != 0,
                             particle->block};
    else if (const XsdElementDecl *decl = lookups.symbols.declaration(run->xsd, symbol, name, ns))
      declared = global_declared(run, child, name, ns, decl);
    if (declared.type_name)
      enter(child, name, ns, children.default_namespaces[at], declared);
    else
      unwalked_children(run, child);
  }
  xsd_content_cache_free(lookups.content);
}
