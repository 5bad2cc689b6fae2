// The built-in atomic types of XML Schema as XPath sees them: which names
// exist, and which type each is derived from.
#pragma once

#include <cstdint>
#include <string_view>

// The type's own name as a string that lives as long as the program (for
// result type names); NULL when the name is not a built-in atomic type.
const char *xpath_atomic_type_name(std::string_view name);

// Whether `actual` is `wanted` or derived from it by restriction (every
// type derives from xs:anyAtomicType; xs:numeric holds the four number
// types and theirs). False when either is not a built-in atomic type.
bool xpath_atomic_derives(std::string_view actual, std::string_view wanted);

// The list types xs:NMTOKENS, xs:IDREFS and xs:ENTITIES: cast targets, but
// not item types.
bool xpath_list_type(std::string_view name);

// A one-byte code for each built-in atomic type (1 and up; 0 for a name
// that is none), and the type name of a code (NULL for 0 or an unknown
// code): how an item carrier keeps a derived type its text does not show.
uint8_t xpath_atomic_type_code(std::string_view name);
const char *xpath_atomic_type_of_code(uint8_t code);

// The type a built-in atomic type is derived from ("" for
// xs:anyAtomicType and for names that are not built-in atomic types).
std::string_view xpath_atomic_base(std::string_view name);
