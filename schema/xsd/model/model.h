// The compiled XML Schema: the handle and its component records.
//
// Components are kept as flat lists of records that hold names as text;
// references between them are resolved by looking the name up when it is
// needed. Every list is singly linked with the newest record first, so a
// lookup by name finds the most recently captured record of that name.
// Every string is a NUL-terminated heap copy owned by its record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "quorvel.h"

struct QuorvelXQuery;  // a compiled XQuery test (the XQuery front end)
namespace qv {
struct RegexWholeMatch;  // a compiled pattern facet (core/regex/whole_match.h)
}

inline constexpr const char *kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr const char *kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr const char *kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
inline constexpr const char *kXmlnsNamespace = "http://www.w3.org/2000/xmlns/";

// Derivation methods, as bits of the `block` and `final` sets.
inline constexpr uint32_t kXsdBlockExtension = 1;
inline constexpr uint32_t kXsdBlockRestriction = 2;
inline constexpr uint32_t kXsdBlockSubstitution = 4;

// How a wildcard processes what it takes.
inline constexpr uint32_t kXsdProcessLax = 1;
inline constexpr uint32_t kXsdProcessSkip = 2;
// How an attribute wildcard has the attributes it admits assessed, where
// the capture knows it: not known (their values are not checked), or the
// processContents of the wildcard in force.
enum XsdAttributeProcess : uint32_t {
  kXsdAttributeProcessUnknown = 0,
  kXsdAttributeProcessStrict = 1,
  kXsdAttributeProcessLax = 2,
  kXsdAttributeProcessSkip = 3,
};

struct XsdEnumValue {
  char *value;
  XsdEnumValue *next;
};

struct XsdSimpleType {
  char *name;
  char *target_namespace;
  char *base;
  char *base_ns;  // the namespace of the base's QName; NULL when not written
  int32_t base_builtin;      // 1 + the built-in base's row in the lookup table; 0 none
  int32_t variety;           // 0 restriction (atomic), 1 list, 2 union
  char *item_type;
  char *item_ns;  // the namespace of the item type's QName; NULL when not written
  XsdSimpleType *inline_item;
  char **member_names;
  char **member_ns;  // per member name, the namespace of its QName ("" none)
  size_t member_count;
  XsdSimpleType **inline_members;
  size_t inline_member_count;
  char *pattern;
  qv::RegexWholeMatch *compiled_pattern;  // compiled once at capture; NULL: compile per check
  XsdEnumValue *enumeration;
  size_t enumeration_count;
  char *min_inclusive;
  char *min_exclusive;
  char *max_inclusive;
  char *max_exclusive;
  int64_t length;
  int64_t min_length;
  int64_t max_length;
  int64_t total_digits;
  int64_t fraction_digits;
  char *white_space;  // the whiteSpace facet: applied before the value is checked
  char *assertion;
  QuorvelXQuery *compiled_assertion;
  uint32_t assertion_compiled;
  uint32_t line;  // where it stands in its schema document; 0 unknown
  uint32_t column;
  XsdSimpleType *next;
};

struct XsdTypeAlternative {
  char *test;
  QuorvelXQuery *compiled_test;
  char *type_name;  // local name, "xs:" and the local name for a built-in type
  char *type_ns;    // the namespace of its QName; NULL as for XsdElementDecl::type_ns
  XsdTypeAlternative *next;
};

struct XsdElementDecl {
  char *name;
  char *target_namespace;
  char *type_name;
  char *type_ns;  // the namespace of the type attribute's QName; NULL when not written
  XsdTypeAlternative *alternatives;  // document order
  char *fixed;
  char *default_value;
  char *substitution_head;
  char *substitution_head_ns;  // the head's namespace ("" none)
  uint32_t nillable;  // xsi:nil="true" may stand on the element
  uint32_t block;     // kXsdBlock* bits: derivations xsi:type may not name
  uint32_t abstract;  // no element may have this declaration
  // Bit i set: this declaration may not stand in for the head i + 1 steps
  // up its chain of substitution-group heads (that head blocks
  // substitution, or a derivation method on the way from its type).
  uint32_t blocked_heads;
  XsdElementDecl *next;
};

struct XsdAssertion {
  char *test;
  QuorvelXQuery *compiled_test;
  XsdAssertion *next;
};

enum XsdParticleKind : uint32_t {
  kParticleElement = 0,
  kParticleWildcard = 1,
  kParticleSequence = 2,
  kParticleChoice = 3,
  kParticleAll = 4,
  kParticleGroupRef = 5,
};

// One record type for content-model particles and for complex types (a
// complex type is a particle of kind 2 whose first child is the root of its
// content model and whose next sibling is the next complex type).
struct XsdParticle {
  uint32_t kind;
  char *name;
  char *type_name;
  char *ns;
  char *type_ns;  // local element: the namespace of its type attribute's QName; NULL when not written
  char *pending_extension_base;
  char *wildcard_namespaces;
  char *wildcard_target_namespace;
  uint32_t lax;  // wildcard: kXsdProcessLax or kXsdProcessSkip, 0 strict
  int32_t min_occurs;
  int32_t max_occurs;  // -1 unbounded
  XsdParticle *first_child;
  XsdParticle *next_sibling;
  char *simple_content_type;
  XsdAssertion *assertions;
  XsdParticle *open_content;
  uint32_t open_content_mode;  // 0 none, 1 suffix, 2 interleave
  uint32_t owns_open_content;
  uint32_t mixed;  // complex type: character data may stand beside its children
  uint32_t has_default;  // element: a default or fixed value stands in for empty content
  uint32_t has_fixed;    // element: the value is fixed
  char *fixed;           // element: its fixed value; NULL none
  uint32_t nillable;     // element: xsi:nil="true" may stand on it
  uint32_t block;        // element and complex type: kXsdBlock* bits
  char *base_type;       // complex type: its base's name as the lookups take it; NULL xs:anyType
  char *base_ns;         // complex type: its base's namespace ("" none); NULL when not known
  uint32_t derivation;   // complex type: kXsdBlockExtension or kXsdBlockRestriction
  uint32_t abstract;     // complex type: no element may have it as its type
  // Complex type: a base it derives from was not known when it was
  // captured, so its attribute uses may be incomplete.
  uint32_t attributes_unknown;
  // Complex type restricting a base not captured yet: the local names of
  // the attributes the restriction writes, each followed by a space, so the
  // base's other attribute uses are added once the base is known.
  char *restricted_names;
  uint32_t line;  // element and complex type: where it stands in its schema document; 0 unknown
  uint32_t column;
};

using XsdComplexType = XsdParticle;

struct XsdAttributeUse {
  char *name;
  char *ns;  // the attribute's namespace, "" none
  char *type_name;
  char *fixed;
  uint32_t required;
  uint32_t prohibited;
  // Where its attribute declaration stands (a reference's: the global
  // declaration's): two uses of one name are one declaration when equal.
  uint32_t line;
  uint32_t column;
  XsdAttributeUse *next;
};

struct XsdComplexTypeAttrs {
  char *type_name;
  char *target_namespace;
  char *own_wildcard;
  char *inherited_wildcard;
  char *own_wildcard_tns;
  char *inherited_wildcard_tns;
  uint32_t own_wildcard_process;  // XsdAttributeProcess
  uint32_t inherited_wildcard_process;
  XsdAttributeUse *rows;
  XsdComplexTypeAttrs *next;
};

struct XsdAttributeGroup {
  char *name;
  char *target_namespace;  // NULL or "" for no namespace
  XsdAttributeUse *rows;
  char *wildcard;      // its complete attribute wildcard, NULL none
  char *wildcard_tns;  // the target namespace the wildcard is read against
  uint32_t wildcard_process;  // XsdAttributeProcess
  XsdAttributeGroup *next;
};

struct XsdGlobalAttribute {
  char *name;
  char *target_namespace;  // NULL or "" for no namespace
  char *type_name;
  char *fixed;
  uint32_t required;
  uint32_t line;
  uint32_t column;
  XsdGlobalAttribute *next;
};

struct XsdModelGroup {
  char *name;
  char *target_namespace;  // NULL or "" for no namespace
  uint32_t line;  // where it stands in its schema document; 0 unknown
  uint32_t column;
  XsdParticle *content;
  XsdModelGroup *next;
};

inline constexpr size_t kXsdMaxFields = 8;
// How many substitution-group heads up a chain a member is followed.
inline constexpr int kXsdMaxSubstitutionHeads = 16;
// Prefixes an identity constraint's paths may use, bound where it stands.
inline constexpr size_t kXsdMaxPathPrefixes = 8;

struct XsdIdentityConstraint {
  char *name;
  int32_t kind;  // 0 key, 1 unique, 2 keyref
  char *selector;
  char *fields[kXsdMaxFields];
  size_t field_count;
  char *ns_pairs[2 * kXsdMaxPathPrefixes];  // prefix, URI, prefix, URI, ...
  size_t ns_pair_count;
  char *refer;
  XsdIdentityConstraint *next;
};

struct XsdIdentityConstraintSet {
  char *element_name;
  char *element_ns;  // the declaration's target namespace ("" or NULL none)
  XsdIdentityConstraint *constraints;  // document order
  XsdIdentityConstraintSet *next;
};

// The messages of the last validation, in the order they were found; each
// text is a heap string owned by the list.
struct XsdErrorList {
  char **texts;
  uint32_t *lines;    // source line of each message's element, 0 unknown
  uint32_t *columns;  // its column, 0 unknown
  uint64_t count;
  uint64_t capacity;
};

struct QuorvelXsd {
  uint64_t component_count;
  XsdSimpleType *simple_types;
  XsdElementDecl *elements;
  XsdComplexType *complex_types;
  XsdModelGroup *groups;
  XsdParticle *default_open_content;
  uint32_t default_open_applies_to_empty;
  XsdAttributeGroup *attribute_groups;
  XsdGlobalAttribute *global_attributes;
  XsdComplexTypeAttrs *type_attrs;
  XsdIdentityConstraintSet *identity_sets;
  uint32_t substitution_heads;  // declarations that name a substitution-group head
  char *target_namespace;
  uint32_t version_11;
  uint32_t asked_11;  // the caller asked for XML Schema 1.1 whatever the document's version says
  uint32_t asked_10;  // the caller asked for XML Schema 1.0: elements 1.1 added are refused
  char *base_directory;
  int32_t include_depth;
  char **loaded_locations;
  uint64_t loaded_count;
  uint64_t loaded_capacity;
  XsdErrorList errors;  // messages of the last quorvel_xsd_validate
  char *compile_error;
  uint32_t compile_error_line;  // where the component at fault stands; 0 unknown
  uint32_t compile_error_column;
  // Set when an allocation failed while compiling: the result would be
  // incomplete, so compilation reports exhausted memory instead.
  bool alloc_failed;
  // Anonymous types being captured inside one another, and the generated
  // names handed out with a number to keep them apart.
  uint32_t inline_depth;
  uint32_t numbered_names;
  // While a schema document is read: its xs:schema element, whose namespace
  // declarations tell which prefix (or the default namespace) names the
  // built-in types. NULL otherwise.
  QuorvelElement *name_scope;
  // While the document an xs:override names (and those it includes) is
  // read: that override element, whose components replace theirs.
  QuorvelElement *overriding;
  // While the document an xs:redefine or xs:override names is read: that
  // element and the schema element around it. Its global attributes and
  // attribute groups are captured as soon as that document's own are (what
  // refers to them copies their rows when captured); `redefined_groups_done`
  // tells the composition they are.
  QuorvelElement *redefining;
  QuorvelElement *redefining_scope;
  bool redefined_groups_done;
};
