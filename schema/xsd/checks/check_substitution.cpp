// Substitution groups once their declarations are captured: a member's type
// derives from its head's (e-props-correct.4), and each member records the
// heads up its chain it may not stand in for, because the head blocks
// substitution or a derivation method on the way from the head's type to
// the member's (Substitution Group OK (Transitive), XML Schema 1.0 §3.3.6).
#include <cstring>

#include "schema/xsd/checks/checks.h"
#include "schema/xsd/derivation/type_derivation.h"
#include "schema/xsd/model/lookup.h"
#include "schema/xsd/model/support.h"
#include "schema/xsd/model/tree.h"

namespace {

constexpr size_t kSubstitutionMessageSize = 400;

const XsdElementDecl *substitution_head_of(const QuorvelXsd *xsd, const XsdElementDecl *decl) {
  return xsd_find_element_exact(xsd, decl->substitution_head,
                                decl->substitution_head_ns ? decl->substitution_head_ns : "");
}

// A member declared without a type takes its head's: the declaration whose
// type it has.
const XsdElementDecl *typed_declaration(const QuorvelXsd *xsd, const XsdElementDecl *decl) {
  for (int i = 0; decl && i < kXsdMaxSubstitutionHeads; ++i) {
    bool inherits = !decl->type_ns && xsd_eq(decl->type_name, "xs:anyType") && decl->substitution_head;
    if (!inherits) return decl;
    const XsdElementDecl *head = substitution_head_of(xsd, decl);
    if (!head) return decl;
    decl = head;
  }
  return decl;
}

bool type_fully_known(const QuorvelXsd *xsd, const XsdElementDecl *decl) {
  return xsd_type_derives(xsd, decl->type_name, decl->type_ns, "xs:anyType", nullptr, 0) == kXsdDerived;
}

XsdDerivation substitution_derivation(const QuorvelXsd *xsd, const XsdElementDecl *member, const XsdElementDecl *head) {
  const XsdElementDecl *from = typed_declaration(xsd, member);
  const XsdElementDecl *to = typed_declaration(xsd, head);
  if (from == to) return kXsdDerived;
  uint32_t blocked = head->block & (kXsdBlockExtension | kXsdBlockRestriction);
  if (const XsdComplexType *type = xsd_ladder_complex(xsd, to->type_name, to->type_ns, true)) blocked |= type->block;
  XsdDerivation d = xsd_type_derives(xsd, from->type_name, from->type_ns, to->type_name, to->type_ns, blocked);
  // Only a chain known up to xs:anyType on both sides tells "not derived".
  if (d == kXsdNotDerived && !(type_fully_known(xsd, from) && type_fully_known(xsd, to))) return kXsdDerived;
  return d;
}

}  // namespace

int xsd_check_substitution_groups(QuorvelXsd *xsd) {
  if (!xsd->substitution_heads) return 0;
  for (XsdElementDecl *member = xsd->elements; member; member = member->next) {
    member->blocked_heads = 0;
    const XsdElementDecl *decl = member;
    for (int depth = 0; decl->substitution_head && depth < kXsdMaxSubstitutionHeads; ++depth) {
      const XsdElementDecl *head = substitution_head_of(xsd, decl);
      if (!head) break;
      XsdDerivation d = substitution_derivation(xsd, member, head);
      if (d == kXsdNotDerived && depth == 0) {
        xsd_set_error(xsd, kSubstitutionMessageSize,
                      "e-props-correct.4: the type '%.80s' of element '%.80s' is not derived from the type '%.80s' of "
                      "its substitution group head '%.80s'",
                      typed_declaration(xsd, member)->type_name, member->name, typed_declaration(xsd, head)->type_name, head->name);
        return -1;
      }
      if ((head->block & kXsdBlockSubstitution) || d != kXsdDerived) member->blocked_heads |= 1u << depth;
      decl = head;
    }
  }
  return 0;
}
