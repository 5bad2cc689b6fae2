// Checking lexical values against built-in datatypes and against the
// simple types of a compiled schema. Pure functions of their arguments.
#pragma once

#include "schema/xsd/model/model.h"

// 1 valid; 0 invalid (also for NULL arguments); -1 for a name that is not
// a built-in datatype written with the "xs:" prefix.
int xsd_builtin_valid(const char *name, const char *value);
// The row of a built-in name in the lookup table, -1 for an unknown name;
// the check of a value against a row (1 or 0).
int xsd_builtin_row(const char *name);
int xsd_builtin_valid_row(int row, const char *value);
// As xsd_builtin_valid and xsd_builtin_valid_row, with the lexical spaces
// of the XML Schema version the schema is read as (1.0 when `xsd` is NULL).
int xsd_builtin_valid_for(const QuorvelXsd *xsd, const char *name, const char *value);
int xsd_builtin_valid_row_for(const QuorvelXsd *xsd, int row, const char *value);
// The facets of one type, given the built-in type at the root of its
// derivation chain (or NULL): 1 or 0.
int xsd_simple_valid(const QuorvelXsd *xsd, const XsdSimpleType *type, const char *value, const char *builtin_root);
// The facets of a restriction of a list or union type: pattern and
// enumeration on the whole value, length facets counting items. 1 or 0.
int xsd_list_facets_valid(const XsdSimpleType *type, const char *value);
// The type with its whole derivation, list and union structure: 1 or 0.
int xsd_valid_chain(const QuorvelXsd *xsd, const XsdSimpleType *type, const char *value, int depth);
// The pattern facet of one type: 1 when it has none or the whole value
// matches it.
int xsd_pattern_facet_valid(const XsdSimpleType *type, const char *value);
// The built-in type at the root of a restriction chain, following user base
// names (the first simple type of each name) at most 32 steps; NULL when a
// base is missing or not found.
const char *xsd_builtin_root(const QuorvelXsd *xsd, const XsdSimpleType *type);
