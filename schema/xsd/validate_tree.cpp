// Walking the instance tree: each element is checked against its global
// declaration or the local declaration its parent's content model gives
// it. The walk keeps its own stack of open elements, so a document of any
// depth is walked in bounded machine stack; an element's messages come in
// the order attributes, content model, descendants, assertions, text.
#include <cstdio>
#include <cstring>

#include "schema/growable_array.h"
#include "schema/xsd/content.h"
#include "schema/xsd/lookup.h"
#include "schema/xsd/support.h"
#include "schema/xsd/validate.h"
#include "schema/xsd/xquery_tests.h"

namespace {

constexpr size_t kLocalSearchLists = 64;
constexpr size_t kDiagnosisMembers = 256;

// Answers of the lookups by name during one run, keyed by the name and
// namespace texts: each lookup walks a list of the schema, so repeated
// names are answered from here.
template <typename Record>
class LookupMemo {
 public:
  template <typename Find>
  Record *find(const char *name, const char *ns, Find lookup) {
    if (!name) return lookup();
    uint64_t h = 1469598103934665603ULL;
    for (const char *p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
    if (ns)
      for (const char *p = ns; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 1099511628211ULL;
    Slot &slot = slots_[h % kSlots];
    if (!slot.used || slot.hash != h || !same(slot.name, name) || !same(slot.ns, ns))
      slot = Slot{h, name, ns, lookup(), true};
    return slot.record;
  }

 private:
  static bool same(const char *a, const char *b) { return a == b || (a && b && std::strcmp(a, b) == 0); }
  static constexpr size_t kSlots = 256;
  struct Slot {
    uint64_t hash = 0;
    const char *name = nullptr;  // borrowed from the document or the schema
    const char *ns = nullptr;
    Record *record = nullptr;
    bool used = false;
  };
  Slot slots_[kSlots];
};

struct Lookups {
  LookupMemo<XsdElementDecl> elements;
  LookupMemo<XsdComplexType> complex_types;
  LookupMemo<const XsdComplexTypeAttrs> attribute_records;
  XsdContentCache *content = nullptr;  // NULL: graphs built per check
};

// An element whose children are being walked.
struct Open {
  QuorvelElement *element;
  const XsdComplexType *type;  // NULL: checked against a simple type name
  const char *type_name;
  QuorvelElement *next_child;  // the next child to examine, NULL when done
};

using Children = qv::GrowableArray<const char *, 16>;

// The child that breaks a sequence root: children are paired with members
// left to right; a skipped required member or running out of members
// singles out the child. NULL when every child pairs.
const char *offending_child(const XsdParticle *sequence, const Children &names) {
  const XsdParticle *members[kDiagnosisMembers];
  size_t count = 0;
  for (const XsdParticle *m = sequence->first_child; m && count < kDiagnosisMembers; m = m->next_sibling)
    members[count++] = m;
  size_t cursor = 0;
  for (size_t c = 0; c < names.size(); ++c) {
    while (cursor < count && !(members[cursor]->name && std::strcmp(members[cursor]->name, names[c]) == 0)) {
      if (members[cursor]->min_occurs != 0) return names[c];
      ++cursor;
    }
    if (cursor == count) return names[c];
    ++cursor;
  }
  return nullptr;
}

void check_content(XsdRun *run, XsdContentCache *cache, QuorvelElement *element, const XsdComplexType *type,
                   const Children &names, const Children &namespaces) {
  const XsdParticle *root = type->first_child;
  if (xsd_content_valid_cached(cache, run->xsd, root, run->xsd->target_namespace, names.size() ? &names[0] : nullptr,
                               namespaces.size() ? &namespaces[0] : nullptr, names.size()) == 1)
    return;
  const char *culprit = root->kind == kParticleSequence ? offending_child(root, names) : nullptr;
  if (!culprit) {
    xsd_report_at(run, element, "element", quorvel_element_name(element), "children do not match the content model");
    return;
  }
  // The culprit's name is cut with the message; 320 bytes hold any text
  // that survives the cut.
  char text[320];
  std::snprintf(text, sizeof text, "children do not match the content model (at '%s')", culprit);
  xsd_report_at(run, element, "element", quorvel_element_name(element), text);
}

// Attributes and content model of an element checked against a type name;
// returns the open element whose children are to be walked next.
Open begin_local(XsdRun *run, Lookups &lookups, QuorvelElement *element, const char *type_name) {
  Open open{element, nullptr, type_name, nullptr};
  const char *ns = quorvel_element_namespace(element);
  open.type = lookups.complex_types.find(type_name, ns,
                                         [&] { return xsd_ladder_complex(run->xsd, type_name, ns, true); });
  if (!open.type) return open;
  if (const XsdComplexTypeAttrs *record = lookups.attribute_records.find(
          type_name, ns, [&] { return xsd_attribute_record(run->xsd, type_name, ns); }))
    xsd_check_attributes(run, element, record);
  if (!open.type->first_child) return open;
  QuorvelElement *first = quorvel_element_first_child_any(element);
  if (!first) return open;
  Children names, namespaces;
  for (QuorvelElement *c = first; c; c = quorvel_element_next_sibling_any(c)) {
    // Without room for the list, neither the content nor the children are
    // examined (the run reports exhausted memory).
    if (!names.push(quorvel_element_name(c)) || !namespaces.push(quorvel_element_namespace(c))) return open;
  }
  check_content(run, lookups.content, element, open.type, names, namespaces);
  open.next_child = first;
  return open;
}

// The declaration-level steps of a global element: declaration, type
// alternatives, fixed value. The type name to check the element against,
// or NULL when nothing more is checked.
const XsdElementDecl *global_declaration(XsdRun *run, Lookups &lookups, QuorvelElement *element) {
  const char *local = quorvel_element_name(element);
  const char *ns = quorvel_element_namespace(element);
  return lookups.elements.find(local, ns, [&] { return xsd_find_element_ns(run->xsd, local, ns); });
}

const char *begin_global(XsdRun *run, Lookups &lookups, QuorvelElement *element) {
  const char *local = quorvel_element_name(element);
  const XsdElementDecl *decl = global_declaration(run, lookups, element);
  if (!decl) {
    xsd_report_at(run, element, "element", local, "not declared (strict)");
    return nullptr;
  }
  const char *type_name = decl->type_name;
  for (const XsdTypeAlternative *alt = decl->alternatives; alt; alt = alt->next) {
    if (alt->compiled_test && xsd_xquery_true(alt->compiled_test, run->doc, element, nullptr, nullptr)) {
      type_name = alt->type_name;
      break;
    }
  }
  if (!type_name) return nullptr;
  if (decl->fixed) {
    const char *text = quorvel_element_text(element);
    if (*text && std::strcmp(text, decl->fixed) != 0)
      xsd_report(run, "element", local, "content does not match the fixed value");
  }
  return type_name;
}

// The type of the first element particle of that local name in the content
// model, searched depth first over at most 64 pending particle lists.
const char *local_type(const QuorvelXsd *xsd, const XsdComplexType *type, const char *local) {
  const XsdParticle *stack[kLocalSearchLists];
  size_t depth = 0;
  stack[depth++] = type->first_child;
  while (depth) {
    for (const XsdParticle *p = stack[--depth]; p; p = p->next_sibling) {
      switch (p->kind) {
        case kParticleElement:
          if (p->name && p->type_name && std::strcmp(p->name, local) == 0) return p->type_name;
          break;
        case kParticleSequence:
        case kParticleChoice:
        case kParticleAll:
          if (p->first_child && depth < kLocalSearchLists) stack[depth++] = p->first_child;
          break;
        case kParticleGroupRef:
          if (const XsdModelGroup *g = xsd_find_group(xsd, p->name))
            if (g->content && depth < kLocalSearchLists) stack[depth++] = g->content;
          break;
        default:
          break;
      }
    }
  }
  return nullptr;
}

// Assertions of the complex type, then the element's text.
void finish(XsdRun *run, const Open &open) {
  QuorvelElement *element = open.element;
  const char *local = quorvel_element_name(element);
  if (open.type) {
    for (const XsdAssertion *a = open.type->assertions; a; a = a->next)
      if (!xsd_xquery_true(a->compiled_test, run->doc, element, nullptr, nullptr))
        xsd_report(run, "assertion", local, a->test ? a->test : "(invalid)");
    if (open.type->simple_content_type) {
      const char *text = quorvel_element_text(element);
      if (*text) xsd_check_text(run, open.type->simple_content_type, text, open.type->ns, "element", local, element);
    }
    return;
  }
  if (!xsd_is_builtin_name(open.type_name) && !xsd_find_simple(run->xsd, open.type_name)) {
    xsd_report_at(run, element, "element", local, "type not found in the schema");
    return;
  }
  const char *text = quorvel_element_text(element);
  if (*text) xsd_check_text(run, open.type_name, text, quorvel_element_namespace(element), "element", local, element);
}

}  // namespace

void xsd_validate_tree(XsdRun *run, QuorvelElement *root) {
  qv::GrowableArray<Open, 32> stack;
  Lookups lookups;
  lookups.content = xsd_content_cache_new();
  auto enter = [&](QuorvelElement *element, const char *type_name) {
    Open open = begin_local(run, lookups, element, type_name);
    // Without room on the stack the element is finished at once, its
    // children unexamined (the run reports exhausted memory).
    if (!stack.push(open)) finish(run, open);
  };
  if (const char *type_name = begin_global(run, lookups, root)) enter(root, type_name);
  while (!stack.empty()) {
    Open &top = stack.back();
    QuorvelElement *child = top.next_child;
    if (!child) {
      Open done = top;
      stack.pop();
      finish(run, done);
      continue;
    }
    top.next_child = quorvel_element_next_sibling_any(child);
    const XsdComplexType *parent_type = top.type;
    const char *local = quorvel_element_name(child);
    if (global_declaration(run, lookups, child)) {
      if (const char *type_name = begin_global(run, lookups, child)) enter(child, type_name);
    } else if (const char *type_name = local_type(run->xsd, parent_type, local)) {
      enter(child, type_name);
    }
  }
  xsd_content_cache_free(lookups.content);
}
