// Content models read from a schema document into a small pool of nodes,
// the shape the particle restriction check compares: group references
// replaced by their groups, extensions joined to their bases' content, and
// pointless groups left out (a group of one particle occurring once, a
// sequence in a sequence or a choice in a choice occurring once, an empty
// group inside another).
#pragma once

#include <cstdint>

#include "schema/xsd/model/model.h"

enum RestrictionKind : uint8_t { kRElement, kRWildcard, kRSequence, kRChoice, kRAll };

inline constexpr int64_t kRUnbounded = -1;

struct RestrictionNode {
  RestrictionKind kind;
  int64_t min;
  int64_t max;  // kRUnbounded for "unbounded"
  // Element: its expanded name and its declaration (a reference's global
  // declaration; NULL when that lies outside the document).
  const char *local;
  const char *ns;
  QuorvelElement *decl;
  bool substitution_head;  // other global declarations name it as their head
  QuorvelElement *wildcard;  // wildcard: the xs:any element
  int first_child;  // groups: index of the first member, -1 none
  int next_sibling;
};

inline constexpr int kRestrictionMaxNodes = 1024;
inline constexpr int kRestrictionMaxDepth = 32;

struct RestrictionModel {
  QuorvelElement *root;  // the xs:schema element
  const char *tns;       // its target namespace, "" for none
  bool qualified_locals;
  RestrictionNode nodes[kRestrictionMaxNodes];
  int count;
  // Set when a model was too large or too deep, or named a component of
  // another document: the comparison is then not made.
  bool unknown;
};

// Reads the content model of a complex type definition (its particle, the
// base's joined in front for an extension). Returns the node index, -1
// for empty content; sets `model->unknown` when it cannot be told.
int restriction_content(RestrictionModel *model, QuorvelElement *type, int depth);
// Reads the particle of a model group definition (its compositor): the
// node index, -1 when it has none.
int restriction_group_particle(RestrictionModel *model, QuorvelElement *group);
// The named top-level component of that kind ("complexType", "element",
// "group", "simpleType") in the model's schema document, or NULL.
QuorvelElement *restriction_global(const RestrictionModel *model, const char *kind, const char *local,
                                   const char *ns);
// Whether the complex type's content allows character data.
bool restriction_mixed(QuorvelElement *type);
