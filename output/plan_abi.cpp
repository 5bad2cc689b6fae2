// Layout of the plan rows, items and options shared with callers that fill
// them by byte offset (row interface version 1), and its size queries.
#include <cstddef>

#include "quorvel.h"

// Pins the layout of the plan structs at compile time and reports version and struct sizes at run
// time. Callers place fields by offset, so moving or resizing one here would make them write to
// the wrong bytes; the asserts turn such a change into a build error. The query functions return
// constants that a caller can compare with its own layout before it fills any rows.
static_assert(sizeof(void *) == 8, "the row layout assumes 64-bit pointers");
static_assert(sizeof(QuorvelPlanSpec) == 16);
static_assert(offsetof(QuorvelPlanSpec, element_row_count) == 4);
static_assert(offsetof(QuorvelPlanSpec, element_rows) == 8);

// The prefix pointer at 56 takes 8 bytes and ends the row at 64, so a further field would change
// the row size and with it the stride of every row array.
static_assert(sizeof(QuorvelPlanElementRow) == 64);
static_assert(offsetof(QuorvelPlanElementRow, namespace_mode) == 8);
static_assert(offsetof(QuorvelPlanElementRow, namespace_uri) == 16);
static_assert(offsetof(QuorvelPlanElementRow, attr_row_count) == 24);
static_assert(offsetof(QuorvelPlanElementRow, child_row_count) == 28);
static_assert(offsetof(QuorvelPlanElementRow, attr_rows) == 32);
static_assert(offsetof(QuorvelPlanElementRow, child_rows) == 40);
static_assert(offsetof(QuorvelPlanElementRow, flags) == 48);
static_assert(offsetof(QuorvelPlanElementRow, prefix) == 56);

// predicate_count ends before byte 16, where the 8-byte alignment of the predicates pointer puts
// it.
static_assert(sizeof(QuorvelPlanAttrRow) == 48);
static_assert(offsetof(QuorvelPlanAttrRow, reserved0) == 8);
static_assert(offsetof(QuorvelPlanAttrRow, predicate_count) == 10);
static_assert(offsetof(QuorvelPlanAttrRow, predicates) == 16);
static_assert(offsetof(QuorvelPlanAttrRow, namespace_mode) == 24);
static_assert(offsetof(QuorvelPlanAttrRow, namespace_uri) == 32);
static_assert(offsetof(QuorvelPlanAttrRow, output_prefix) == 40);

// kind fills byte 8 and type_tag byte 9; element_row needs 4-byte alignment and therefore lands at
// 12, not 10.
static_assert(sizeof(QuorvelPlanChildRow) == 56);
static_assert(offsetof(QuorvelPlanChildRow, kind) == 8);
static_assert(offsetof(QuorvelPlanChildRow, type_tag) == 9);
static_assert(offsetof(QuorvelPlanChildRow, element_row) == 12);
static_assert(offsetof(QuorvelPlanChildRow, namespace_mode) == 16);
static_assert(offsetof(QuorvelPlanChildRow, namespace_test) == 17);
static_assert(offsetof(QuorvelPlanChildRow, namespace_uri) == 24);
static_assert(offsetof(QuorvelPlanChildRow, predicate_count) == 32);
static_assert(offsetof(QuorvelPlanChildRow, predicates) == 40);
static_assert(offsetof(QuorvelPlanChildRow, output_prefix) == 48);

static_assert(sizeof(QuorvelPlanPredicateRow) == 16);
static_assert(offsetof(QuorvelPlanPredicateRow, value) == 8);

static_assert(sizeof(QuorvelPlanItem) == 40);
static_assert(offsetof(QuorvelPlanItem, element_row) == 4);
static_assert(offsetof(QuorvelPlanItem, child_row) == 8);
static_assert(offsetof(QuorvelPlanItem, name) == 16);
static_assert(offsetof(QuorvelPlanItem, bytes) == 24);
static_assert(offsetof(QuorvelPlanItem, length) == 32);

static_assert(sizeof(QuorvelPlanSerializeOptions) == 16);
static_assert(offsetof(QuorvelPlanSerializeOptions, indent_string) == 8);

extern "C" {

// Must agree with the abi_version that quorvel_plan_build accepts, which is also 1.
QUORVEL_API uint32_t quorvel_plan_abi_version(void) { return 1; }
QUORVEL_API size_t quorvel_plan_spec_struct_size(void) { return sizeof(QuorvelPlanSpec); }
// The stride of an element row array: with 64 bytes a row, row 3 starts at byte 192.
QUORVEL_API size_t quorvel_plan_element_row_size(void) { return sizeof(QuorvelPlanElementRow); }
QUORVEL_API size_t quorvel_plan_child_row_size(void) { return sizeof(QuorvelPlanChildRow); }
QUORVEL_API size_t quorvel_plan_attr_row_size(void) { return sizeof(QuorvelPlanAttrRow); }
QUORVEL_API size_t quorvel_plan_predicate_row_size(void) { return sizeof(QuorvelPlanPredicateRow); }

}  // extern "C"
