# The batched build of the library (QUORVEL_UNITY_BUILD): the sources of
# each folder are compiled QUORVEL_UNITY_BATCH at a time as one translation
# unit, so the standard headers are parsed once per batch instead of once
# per file. Batches never mix folders (the rooms of functions/ and
# schema/xsd/ count as one folder each).
#
# Each source keeps its file-local helpers (anonymous namespace, static).
# Where two files of one folder define a helper or constant of the same
# name, the later one is put in another lane below: the files of one lane
# of a folder share no file-local name, so any batch of them compiles. The
# files under QUORVEL_UNITY_ALONE are compiled on their own: instruction-set
# pragmas and attributes, a macro a later header would see, a type of the
# file's own built on file-local ones (which g++ reports as
# -Wsubobject-linkage once the file is included), a format-truncation
# warning only the batch's inlining brings out. A new
# clash shows as a redefinition error in the library-only install test,
# which builds each lane of a folder as one batch: rename the helper, or
# list the file in a lane of its folder where the name is free. A file named in no lane is in
# lane 0.
set(QUORVEL_UNITY_LANE_1
  core/tree/element_create.cpp
  core/tree/element_index_keys.cpp
  core/tree/element_index_query.cpp
  core/namespaces/element_set_namespace.cpp
  core/tree/element_text_access.cpp
  core/tree/element_typed_text.cpp
  core/tree/leaf_public.cpp
  core/tree/node_path.cpp
  core/memory/pool_hash_table.cpp
  core/regex/regex_syntax.cpp
  xpath/eval/function_items.cpp
  xpath/eval/map_forms.cpp
  xpath/eval/namespace_sets.cpp
  xpath/eval/node_constructors.cpp
  xpath/eval/node_test.cpp
  xpath/eval/operator_nodesets.cpp
  xpath/eval/type_operators.cpp
  xpath/eval/variable_sets.cpp
  xpath/front/lexer_keywords.cpp
  xpath/front/parse_flwor.cpp
  xpath/values/cast_matrix.cpp
  xpath/values/decimal_value.cpp
  xpath/values/number_format.cpp
  xpath/values/numeric_argument.cpp
  xpath/values/time_value.cpp
  xpath/vm/kernels_axes.cpp
  xpath/vm/vm_run.cpp
  xpath/vm/vm_stack.cpp
  xslt/compile/decimal_format_checks.cpp
  xslt/compile/instruction_compile.cpp
  xslt/compile/iteration_checks.cpp
  xslt/compile/pattern_priority.cpp
  xslt/extensions/context_functions.cpp
  xslt/extensions/generate_id.cpp
  xslt/output/namespace_nodes.cpp
  xslt/output/output_doctype.cpp
  xslt/output/output_encoding.cpp
  xslt/output/output_html.cpp
  xslt/output/result_copy.cpp
  xslt/run/message_list.cpp
  xslt/run/number_instruction.cpp
  xslt/run/scratch_blocks.cpp
  xslt/run/sequence_capture.cpp
  xslt/run/sort_items.cpp
  xslt/run/template_select.cpp
  xslt/run/transform_driver.cpp
  functions/maps/array_sort.cpp
  functions/exslt/exslt_date_value.cpp
  functions/exslt/exslt_dates.cpp
  functions/exslt/exslt_sets.cpp
  functions/maps/higher_order_functions.cpp
  functions/json_reader.cpp
  functions/json/json_serialize.cpp
  functions/maps/map_functions.cpp
  functions/numbers/math_functions.cpp
  functions/nodes/node_context_functions.cpp
  functions/numbers/number_picture.cpp
  functions/numbers/numbering.cpp
  functions/json/serialize_params.cpp
  functions/text/uri_qname_functions.cpp
  html/doctype.cpp
  html/head_body_pass.cpp
  output/digest_walk.cpp
  output/serialize_namespaces.cpp
  output/serialize_start_tag.cpp
  parser/dp_external_entity.cpp
  parser/dtd/dtd_validate.cpp
  parser/input_conversion.cpp
  parser/parse_fragment.cpp
  parser/stream/sax_frames.cpp
  parser/stream/sax_markup.cpp
  parser/stream/sax_scratch.cpp
  parser/wf/wf_doctype.cpp
  schema/xsd/checks/check_facet_applicability.cpp
  schema/xsd/content/content.cpp
  schema/xsd/reading/extension_bases.cpp
  schema/xsd/derivation/restriction_compare.cpp
  schema/xsd/values/simple_facets.cpp
  schema/xsd/derivation/type_derivation.cpp
  schema/xsd/values/value_order.cpp
  schema/xsd/values/value_types.cpp
)
set(QUORVEL_UNITY_LANE_2
  core/tree/element_rename.cpp
  core/tree/last_child_table.cpp
  core/namespaces/namespace_declarations.cpp
  core/tree/root_registry.cpp
  xpath/front/version_scan.cpp
  xpath/values/node_array.cpp
  xpath/values/sequence_type_match.cpp
  xpath/values/typed_compare.cpp
  xpath/vm/kernels_index.cpp
  xslt/compile/space_rules.cpp
  xslt/compile/static_checks.cpp
  xslt/compile/stylesheet_structure.cpp
  xslt/compile/template_index.cpp
  xslt/run/key_index.cpp
  functions/dates/ietf_date.cpp
  functions/sequences/number_sum.cpp
  functions/support/text_substring_translate.cpp
  functions/json/xml_to_json.cpp
  parser/dtd/xinclude_catalog.cpp
  schema/xsd/checks/check_facet_restriction.cpp
  schema/xsd/model/lookup.cpp
)
set(QUORVEL_UNITY_LANE_3
  core/namespaces/namespace_resolve.cpp
  xslt/compile/key_checks.cpp
  xslt/output/attribute_placement.cpp
  schema/xsd/checks/check_facets.cpp
  schema/xsd/derivation/restriction_types.cpp
)
set(QUORVEL_UNITY_LANE_4
  xslt/compile/value_template_checks.cpp
  schema/xsd/checks/check_identity_paths.cpp
)
set(QUORVEL_UNITY_LANE_5
  schema/xsd/checks/check_includes.cpp
)
set(QUORVEL_UNITY_LANE_6
  schema/xsd/checks/check_refs.cpp
)
set(QUORVEL_UNITY_LANE_7
  schema/xsd/checks/check_simple_facets.cpp
)
set(QUORVEL_UNITY_LANE_8
  schema/xsd/checks/check_structure.cpp
)
set(QUORVEL_UNITY_LANE_9
  schema/xsd/checks/check_value_constraints.cpp
)
set(QUORVEL_UNITY_LANE_10
  schema/xsd/validation/identifiers.cpp
)
set(QUORVEL_UNITY_ALONE
  functions/dates/datetime_lexical.cpp
  output/escape_blocks_avx2.cpp
  output/serialize_escape.cpp
  parser/il_scan.cpp
  parser/text_check_avx2.cpp
  parser/text_check_sse.cpp
  parser/text_search_avx2.cpp
  xpath/index/join_index.cpp
  xslt/run/global_values.cpp
)

set(QUORVEL_UNITY_LANE_COUNT 11)

if(NOT QUORVEL_UNITY_BATCH MATCHES "^[0-9]+$" OR QUORVEL_UNITY_BATCH LESS 1)
  message(FATAL_ERROR "QUORVEL_UNITY_BATCH must be a positive number of sources, not '${QUORVEL_UNITY_BATCH}'")
endif()
set_target_properties(quorvel_objects PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
get_target_property(unity_sources quorvel_objects SOURCES)
foreach(source IN LISTS unity_sources)
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR} ${source})
  if(relative IN_LIST QUORVEL_UNITY_ALONE)
    continue()
  endif()
  set(lane 0)
  foreach(candidate RANGE 1 ${QUORVEL_UNITY_LANE_COUNT})
    if(relative IN_LIST QUORVEL_UNITY_LANE_${candidate})
      set(lane ${candidate})
      break()
    endif()
  endforeach()
  get_filename_component(folder ${relative} DIRECTORY)
  # The rooms of functions/ and schema/xsd/ are batched as one folder, as
  # their lanes were drawn for the folder whole.
  string(REGEX REPLACE "^(functions|schema/xsd)/[a-z_]+$" "\\1" folder "${folder}")
  string(MAKE_C_IDENTIFIER "${folder}_${lane}" lane_key)
  if(NOT DEFINED unity_count_${lane_key})
    set(unity_count_${lane_key} 0)
  endif()
  math(EXPR batch "${unity_count_${lane_key}} / ${QUORVEL_UNITY_BATCH}")
  math(EXPR unity_count_${lane_key} "${unity_count_${lane_key}} + 1")
  set_source_files_properties(${source} PROPERTIES UNITY_GROUP "${lane_key}_${batch}")
endforeach()
