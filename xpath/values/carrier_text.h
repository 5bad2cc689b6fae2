// Reading and writing single item texts: string values of nodes and
// carriers, the plain-text escape, atomic type families and node
// references.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "quorvel.h"

// The value an item text stands for, as a NUL-terminated suffix of the text
// or a static text ("true", "false", ""); never NULL for a non-NULL text.
const char *carrier_text_value(const char *text);
// The item text of an untyped text: the text itself, or with a leading 0x0F
// when it begins with 0x03 or 0x0F. New heap string; NULL without memory.
char *xpath_carrier_plain_text(std::string_view text);
// The item text of a typed value: 0x03, the kind letter and the lexical
// text. New heap string; NULL without memory.
char *xpath_carrier_typed_text(char letter, std::string_view lexical);
// New carrier holding the item text of an untyped text.
QuorvelNode *xpath_carrier_plain_new(std::string_view text);

// The expanded name of a QName as carried after its kind letter:
// "uri\x01prefix:local", or a lexical name without a namespace. The prefix
// takes no part in a QName's identity (F&O 3.1 §10.2.1).
struct CarriedQName {
  std::string_view uri;
  std::string_view local;
};
CarriedQName xpath_carried_qname(std::string_view carried);

// String value of any node or pseudo-node as a new heap string; "" for NULL;
// NULL only when memory runs out.
char *get_node_text(const QuorvelNode *node);
// A carrier's whole text, letter included; other nodes as get_node_text.
char *op_node_raw_text(const QuorvelNode *node);

// Kind letter of an XSD type name of an atomic family, 0 when none.
char xq_atomic_family_mark(const char *type_name);
// The library's own copy of a known XSD type name, or NULL.
const char *xq_atomic_type_stable(const char *type_name);
// The number letter for a number result's XSD type name (N when none).
char xq_number_mark(const char *type_name);
// The type of the atomic value a carrier text holds (a duration's family
// name for durations, xs:string for a plain text); NULL for maps, arrays,
// functions, node references and sequences.
const char *xq_carrier_type_name(const char *text);
// The type of the atomic value an item holds: the derived type its carrier
// keeps beside the text, else as xq_carrier_type_name; NULL for nodes.
const char *xq_item_type_name(const QuorvelNode *item);
// Marks a new carrier with the value's type when its text alone would read
// as another (xs:token on a plain text, xs:byte on an integer, a
// day-time duration); nothing for NULL or a type the text shows.
void xq_carrier_keep_type(QuorvelNode *carrier, const char *type_name);
// The code xq_carrier_keep_type gives a carrier of the text for the type
// (0 when the text shows the type itself).
uint8_t xq_derived_type_code(const char *text, const char *type_name);

// Node references. The text names a node by its address, but it is only
// ever turned back into a node after the address has been found among the
// live nodes of a document (its rank table), never by trusting the text.
void xpath_node_ref_format(const QuorvelNode *node, char out[19]);
// New carrier holding the reference, anchored on the node itself.
QuorvelNode *xpath_carrier_node_ref_new(QuorvelNode *node);
// The node a reference text designates, when it is a node of the document
// or of a document attached to it; NULL for anything else.
QuorvelNode *xpath_carrier_node_of(QuorvelDocument *doc, const char *text);
// The node a reference carrier designates: its anchor, when the text names
// exactly that anchor; NULL otherwise.
QuorvelNode *xpath_carrier_anchored_node(const QuorvelNode *carrier);
