// The 122 library entry points the accelerator calls, in the order in which
// the package hands their addresses to bind().
//
// QV_ACCEL_FNS(FN, NONE) expands, slot by slot:
//   FN(slot, name)  an entry point of the public header; its slot is typed
//                   with decltype(&name), so a change of the header's
//                   signature reaches every call site;
//   NONE(slot)      a position the module never calls.
// This header needs only the public C header, so tests can expand it without
// the Python interface.
#pragma once

#include "quorvel.h"

// Number of slots in the table.
inline constexpr int kAccelSlotCount = 122;

// One list feeds the struct fields, the switch in set_slot() and the name array, so these cannot
// drift apart. For example, FN(36, quorvel_free_string) becomes a field of that name typed from
// the header's declaration, a case 36 that stores into it, and the string at index 36. The entries
// have no separators between them, so each macro passed in must bring its own: a semicolon for a
// field, a break for a case, a comma for an array element. Both macros must be passed even though
// every entry here uses FN.
#define QV_ACCEL_FNS(FN, NONE)                                                                                  \
  FN(0, quorvel_element_name)                                                                                  \
  FN(1, quorvel_element_namespace)                                                                             \
  FN(2, quorvel_element_attribute)                                                                             \
  FN(3, quorvel_element_attribute_ns)                                                                          \
  FN(4, quorvel_element_child)                                                                                 \
  FN(5, quorvel_element_child_count)                                                                           \
  FN(6, quorvel_element_as_node)                                                                               \
  FN(7, quorvel_node_first_child)                                                                              \
  FN(8, quorvel_node_next_sibling)                                                                             \
  FN(9, quorvel_node_get_type)                                                                                 \
  FN(10, quorvel_text_node_get_content)                                                                        \
  FN(11, quorvel_cdata_node_get_content)                                                                       \
  FN(12, quorvel_element_first_child_any)                                                                      \
  FN(13, quorvel_element_prefix)                                                                               \
  FN(14, quorvel_element_previous_sibling_any)                                                                 \
  FN(15, quorvel_element_set_text)                                                                             \
  FN(16, quorvel_element_attribute_count)                                                                      \
  FN(17, quorvel_element_attribute_pairs)                                                                      \
  FN(18, quorvel_element_attribute_int)                                                                        \
  FN(19, quorvel_element_attribute_double)                                                                     \
  FN(20, quorvel_element_attribute_bool)                                                                       \
  FN(21, quorvel_element_first_attribute)                                                                      \
  FN(22, quorvel_attribute_next)                                                                               \
  FN(23, quorvel_attribute_get_name)                                                                           \
  FN(24, quorvel_attribute_get_value)                                                                          \
  FN(25, quorvel_element_parent)                                                                               \
  FN(26, quorvel_element_next_sibling_any)                                                                     \
  FN(27, quorvel_node_line)                                                                                    \
  FN(28, quorvel_xpath_eval)                                                                                   \
  FN(29, quorvel_xpath_result_type)                                                                            \
  FN(30, quorvel_xpath_result_count)                                                                           \
  FN(31, quorvel_xpath_result_get_nodes)                                                                       \
  FN(32, quorvel_xpath_result_free)                                                                            \
  FN(33, quorvel_xpath_result_number)                                                                          \
  FN(34, quorvel_xpath_result_boolean)                                                                         \
  FN(35, quorvel_xpath_result_string)                                                                          \
  FN(36, quorvel_free_string)                                                                                  \
  FN(37, quorvel_xpath_ns_set_new)                                                                             \
  FN(38, quorvel_xpath_ns_set_free)                                                                            \
  FN(39, quorvel_xpath_ns_set_add)                                                                             \
  FN(40, quorvel_xpath_eval_ns)                                                                                \
  FN(41, quorvel_element_append_child_after)                                                                   \
  FN(42, quorvel_element_serialize_into)                                                                       \
  FN(43, quorvel_document_serialize)                                                                           \
  FN(44, quorvel_parse_string)                                                                                 \
  FN(45, quorvel_parse_string_ex)                                                                              \
  FN(46, quorvel_parse_file)                                                                                   \
  FN(47, quorvel_document_root)                                                                                \
  FN(48, quorvel_document_free)                                                                                \
  FN(49, quorvel_xpath_compiled_eval)                                                                          \
  FN(50, quorvel_xpath_compiled_eval_ns)                                                                       \
  FN(51, quorvel_parse_string_inplace)                                                                         \
  FN(52, quorvel_xpath_variable_set_new)                                                                       \
  FN(53, quorvel_xpath_variable_set_free)                                                                      \
  FN(54, quorvel_xpath_variable_set_boolean)                                                                   \
  FN(55, quorvel_xpath_variable_set_number)                                                                    \
  FN(56, quorvel_xpath_variable_set_string)                                                                    \
  FN(57, quorvel_xpath_compiled_eval_vars)                                                                     \
  FN(58, quorvel_parse_string_with_encoding)                                                                   \
  FN(59, quorvel_xpath_compiled_eval_ns_vars)                                                                  \
  FN(60, quorvel_iterparse_next)                                                                               \
  FN(61, quorvel_plan_value_kind)                                                                              \
  FN(62, quorvel_plan_value_name)                                                                              \
  FN(63, quorvel_plan_value_type_tag)                                                                          \
  FN(64, quorvel_plan_value_string)                                                                            \
  FN(65, quorvel_plan_value_length)                                                                            \
  FN(66, quorvel_plan_value_position)                                                                          \
  FN(67, quorvel_plan_value_count)                                                                             \
  FN(68, quorvel_plan_value_at)                                                                                \
  FN(69, quorvel_plan_value_int)                                                                               \
  FN(70, quorvel_plan_value_float)                                                                             \
  FN(71, quorvel_plan_value_bool)                                                                              \
  FN(72, quorvel_text_node_set_content)                                                                        \
  FN(73, quorvel_xpath_eval_with_vars_context)                                                                 \
  FN(74, quorvel_sax_recorder_records)                                                                         \
  FN(75, quorvel_sax_recorder_arena)                                                                           \
  FN(76, quorvel_xquery_eval)                                                                                  \
  FN(77, quorvel_plan_value_attribute_count)                                                                   \
  FN(78, quorvel_plan_value_attributes_snapshot)                                                               \
  FN(79, quorvel_element_attributes_snapshot)                                                               \
  FN(80, quorvel_pull_new)                                                                                  \
  FN(81, quorvel_pull_new_file)                                                                             \
  FN(82, quorvel_pull_next)                                                                                 \
  FN(83, quorvel_pull_free)                                                                                 \
  FN(84, quorvel_pull_error_position)                                                                       \
  FN(85, quorvel_pull_position)                                                                             \
  FN(86, quorvel_document_create)                                                                           \
  FN(87, quorvel_document_set_root)                                                                         \
  FN(88, quorvel_element_create)                                                                            \
  FN(89, quorvel_element_add_namespace_definition)                                                          \
  FN(90, quorvel_element_set_attribute)                                                                     \
  FN(91, quorvel_element_append_child)                                                                      \
  FN(92, quorvel_text_node_create)                                                                          \
  FN(93, quorvel_comment_node_create)                                                                       \
  FN(94, quorvel_pi_node_create)                                                                            \
  FN(95, quorvel_element_copy)                                                                              \
  FN(96, quorvel_xpath_variable_set_integer)                                                                \
  FN(97, quorvel_pull_new_in_place)                                                                         \
  FN(98, quorvel_attribute_namespace_uri)                                                                   \
  FN(99, quorvel_element_remove_child)                                                                      \
  FN(100, quorvel_pull_tree_new)                                                                            \
  FN(101, quorvel_pull_tree_filter)                                                                         \
  FN(102, quorvel_pull_tree_next)                                                                           \
  FN(103, quorvel_pull_tree_depth)                                                                          \
  FN(104, quorvel_pull_tree_open_element)                                                                   \
  FN(105, quorvel_pull_tree_built)                                                                          \
  FN(106, quorvel_pull_tree_rebase)                                                                         \
  FN(107, quorvel_pull_tree_free)                                                                           \
  FN(108, quorvel_element_remove_child_with_tail)                                                          \
  FN(109, quorvel_element_remove_children)                                                                  \
  FN(110, quorvel_element_remove_all_attributes)                                                            \
  FN(111, quorvel_xpath_eval_ns_versioned)                                                                  \
  FN(112, quorvel_xpath_compile_versioned)                                                                  \
  FN(113, quorvel_xpath_compiled_free)                                                                         \
  FN(114, quorvel_comment_node_get_content)                                                                    \
  FN(115, quorvel_pi_node_get_target)                                                                          \
  FN(116, quorvel_pi_node_get_data)                                                                            \
  FN(117, quorvel_element_namespace_count)                                                                     \
  FN(118, quorvel_element_namespace_decl_prefix)                                                               \
  FN(119, quorvel_element_namespace_decl_uri)                                                                  \
  FN(120, quorvel_xpath_result_item_type)                                                                      \
  FN(121, quorvel_document_first_child)


// Slot names in order; nullptr where the module calls nothing.
#define QV_ACCEL_NAME(slot, name) #name,
// Yields a null element rather than nothing, so that a NONE slot still takes up its position. If
// it expanded to nothing, each later name would move down by one index and no longer match its
// slot number, and the count checked below would come out short. The comma belongs to the
// expansion because the list itself has none; the one left after the last element is allowed in an
// initializer.
#define QV_ACCEL_NONE_NAME(slot) nullptr,
// The index here is the position in the list, while set_slot() goes by the number written in the
// entry. The two agree only as long as the entries stand in ascending order from 0 without gaps,
// so a new entry goes at the end with the next number, 122, and the package's address order has to
// grow with it. Valid indexes are 0 to kAccelSlotCount - 1, and code that reads a name must allow
// for null, which a NONE entry would give. The array bound is left open so that its size comes
// from the entries alone.
inline constexpr const char *kAccelSlotNames[] = {
    QV_ACCEL_FNS(QV_ACCEL_NAME, QV_ACCEL_NONE_NAME)};
#undef QV_ACCEL_NAME
#undef QV_ACCEL_NONE_NAME
// Dividing the array's bytes by those of one pointer gives the number of entries, 122 now, so
// adding or dropping an entry without changing kAccelSlotCount stops the build. With a bound
// written into the array, a missing entry would instead be filled with null and pass unnoticed.
// Only the count is compared: if the numbers 36 and 37 changed places, the total would still be
// 122, yet the names would no longer fit the slots. A number used twice is caught elsewhere, as a
// duplicate case label in set_slot().
static_assert(sizeof(kAccelSlotNames) / sizeof(kAccelSlotNames[0]) == kAccelSlotCount,
              "the table has one entry per slot");
