// Matching items and sequences against sequence types in their compact
// text form (see parse_sequence_type): kind tests with names, map, array
// and function tests, empty-sequence() and occurrence indicators.
#pragma once

#include <cstdint>
#include <string_view>

#include "quorvel.h"

// Whether the item passes a plain item type: an atomic type name or an
// argument-less kind test (defined with the type operators).
bool xpath_item_passes_plain_type(const QuorvelNode *item, std::string_view type);

// Whether the item type is one this matcher reads itself rather than a
// plain type: a test with arguments, map/array/function tests,
// empty-sequence(), xs:anyAtomicType or a parenthesised type.
bool xpath_sequence_type_structured(std::string_view sequence_type);

// Whether one item (a node, or an item carrier) passes the item type.
bool xpath_item_matches_type(const QuorvelNode *item, std::string_view item_type);

// Whether the items, as one sequence, match the sequence type.
bool xpath_items_match_sequence_type(const QuorvelNode *const *items, uint64_t count, std::string_view sequence_type);

// The item type and occurrence indicator (0 for none) of a sequence type.
std::string_view xpath_sequence_type_split(std::string_view sequence_type, char *occurrence);

// The first name in the type that stands for an atomic type but names
// none of the built-in ones (list types count as known for a cast
// target); empty when there is none. Names inside element(), attribute()
// and the other node tests are node or schema type names, not read here.
std::string_view xpath_sequence_type_unknown_name(std::string_view sequence_type, bool cast_target);

// The static error of a cast or castable target (XPath 3.1 §3.14.2):
// "XPST0080" for xs:NOTATION and xs:anyAtomicType, "XPST0051" for an item
// type that is no atomic or list type (node(), empty-sequence(), ...);
// NULL for a target a cast may name.
const char *xpath_cast_target_error(std::string_view target);
