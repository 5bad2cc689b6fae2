// Compile-time constraint checks over the schema document. Each returns 0
// when it passes and -1 when it failed, with the compile error set.
#pragma once

#include "schema/xsd/model/model.h"

int xsd_check_structure(QuorvelXsd *xsd, QuorvelElement *parent, int level);
// Simple types take their base, item type or member types from the
// attribute or from simpleType children, not both and not neither
// (src-simple-type.2 to .4; run after the check against the schema for
// schema documents): -1 (error set) or 0.
int xsd_check_simple_type_sources(QuorvelXsd *xsd, QuorvelElement *root);
int xsd_check_derivation(QuorvelXsd *xsd, QuorvelElement *root);
// Derivations from types whose final list forbids the method, and members
// of substitution groups their head's final list excludes: -1 (error set)
// or 0.
int xsd_check_final(QuorvelXsd *xsd, QuorvelElement *root);
// Content models of complex types derived by restriction, and model groups
// redefined without referring to themselves, against what they restrict,
// in a schema document whose locations are read against `base_directory`
// (NULL: none is followed): -1 (error set) or 0.
int xsd_check_particle_restriction(QuorvelXsd *xsd, QuorvelElement *root, const char *base_directory);
int xsd_check_refs(QuorvelXsd *xsd, QuorvelElement *root);
// The components of xs:redefine against src-redefine: -1 (error set) or 0.
int xsd_check_redefine(QuorvelXsd *xsd, QuorvelElement *root);
int xsd_check_upa(QuorvelXsd *xsd, QuorvelElement *root);
int xsd_check_facets(QuorvelXsd *xsd, QuorvelElement *root);
// Attribute groups of the document that reach themselves through their
// references, refused when the document is read as XML Schema 1.0: -1
// (error set) or 0.
int xsd_check_attribute_group_cycles(QuorvelXsd *xsd, QuorvelElement *root);
// Over the captured element declarations: members whose types do not
// derive from their heads' are refused (-1, error set); each member records
// the heads it may not substitute for.
int xsd_check_substitution_groups(QuorvelXsd *xsd);
// Over the captured simple types (run after capture).
int xsd_check_simple_facets(QuorvelXsd *xsd);
// Facets a simple type's variety or primitive type does not take, and
// fractionDigits other than 0 on the integers: -1 (error set) or 0.
int xsd_check_facet_applicability(QuorvelXsd *xsd);
// Length, digit and bound facets within the base's, and a type's bounds in
// order with each other: -1 (error set) or 0.
int xsd_check_facet_restriction(QuorvelXsd *xsd);
// Default and fixed values valid for their simple types (read from the
// schema document `root` once its types are captured): -1 (error set) or 0.
int xsd_check_value_constraints(QuorvelXsd *xsd, QuorvelElement *root);
// Attribute uses of restrictions that drop or change a fixed value of the
// base's (run after capture): -1 (error set) or 0.
int xsd_check_attribute_restriction(QuorvelXsd *xsd);
// Bases, item types and member types of the document's simple types that
// name complex types, and list item types that are lists (run after
// capture): -1 (error set) or 0.
int xsd_check_simple_references(QuorvelXsd *xsd, QuorvelElement *root);
// A value against a type by its captured name (a built-in "xs:" name, a
// simple type, or a complex type with simple content, followed to the
// simple type of its content): 1 valid, 0 invalid, -1 no verdict here.
int xsd_judge_captured(const QuorvelXsd *xsd, const char *name, const char *value);
// Selector and field paths by the restricted grammar of identity
// constraints: -1 (error set) or 0.
int xsd_check_identity_paths(QuorvelXsd *xsd, QuorvelElement *root);
// Identity constraints as components: names, selectors and fields present,
// keyref `refer` and `ref` naming a constraint of the right kind (with as
// many fields, for `refer`): -1 (error set) or 0.
int xsd_check_identity_references(QuorvelXsd *xsd, QuorvelElement *root);
// Elements XML Schema 1.1 added (xs:assert, xs:assertion, xs:override,
// xs:openContent, xs:defaultOpenContent, xs:alternative) in a document read
// as XML Schema 1.0 at the caller's request: -1 (error set, at the first of
// them) or 0.
int xsd_check_version_elements(QuorvelXsd *xsd, QuorvelElement *root);
// In a document the caller asked to read as XML Schema 1.0 (and that does
// not say 1.1): attributes 1.1 added and 'extension' in a simple type's
// final list: -1 (error set, at the first of them) or 0.
int xsd_check_rules_of_10(QuorvelXsd *xsd, QuorvelElement *root);
// The name of an attribute XML Schema 1.1 added to that element of the XML
// Schema namespace that the element carries, or NULL.
const char *xsd_attribute_of_11(QuorvelElement *e);
// What comes with the attributes XML Schema 1.1 added: local declarations
// with their own targetNamespace only in restrictions of complex types
// other than xs:anyType, and a wildcard's notQName names only in
// namespaces it admits: -1 (error set, at the first fault) or 0.
int xsd_check_constructs_of_11(QuorvelXsd *xsd, QuorvelElement *root);
// Enumerations of restrictions of xs:NOTATION naming no notation of a
// document that takes components from no other: -1 (error set) or 0.
int xsd_check_notation_enumerations(QuorvelXsd *xsd, QuorvelElement *root);
// All groups against cos-all-limited (XML Schema 1.0's stricter form when
// the caller asked for 1.0): -1 (error set) or 0.
int xsd_check_all_groups(QuorvelXsd *xsd, QuorvelElement *root);
// Top-level types of the document that derive from themselves and element
// declarations in their own substitution group: -1 (error set) or 0.
int xsd_check_derivation_cycles(QuorvelXsd *xsd, QuorvelElement *root);
// The first of those elements below `root`, or of the elements carrying
// an attribute XML Schema 1.1 added, that no attribute of the versioning
// namespace puts under conditional inclusion, or NULL.
QuorvelElement *xsd_first_element_of_11(QuorvelElement *root);
int xsd_check_include_tns_pass(QuorvelXsd *xsd, QuorvelElement *root, const char *target_namespace,
                               const char *base_directory, int depth);
