// The standard function table: every function an expression can call
// without further registration, in registration order. Rows whose functions
// the library does not provide yet are registered with a handler that fails
// with "not implemented", so that their names and arity ranges are already
// known to the dispatcher.
#include "functions/core_functions.h"
#include "functions/library_functions.h"
#include "functions/document_functions.h"
#include "functions/higher_order_functions.h"
#include "functions/json_functions.h"
#include "functions/map_array_functions.h"
#include "functions/standard_table.h"

namespace {

// Holds three constant tables of functions and copies them row by row into a registry. Each row
// gives a name, the handler to call and the range of argument counts.
// xpath_function_registry_init_standard registers the core rows, then the library rows through
// xpath_register_fn31, then the node-name rows, all by way of register_rows. The library rows can
// also be registered alone. The tables are read and not changed, so several registries can be
// filled from them, and the total count is computed from their sizes.
struct StandardRow {
  // The name includes its prefix where it has one, as in "map:get" or "xs:date"; functions of the
  // default namespace stand without. "map:size" and "array:size" are therefore two rows, although
  // they share a handler. The names are string literals, so the pointers stay valid for the whole
  // run of the program.
  const char *name;
  // Several rows may share one handler: format-dateTime, format-date and format-time all use
  // fn_format_dttz. Changing such a handler changes each function that names it, so search the
  // tables for other uses first.
  XPathFunctionHandler handler;
  // The least number of arguments. Zero allows a call without any, as in string(), which then
  // works on the context item.
  int min_args;
  // The greatest number of arguments, with -1 for no upper limit; concat is the one row that uses
  // it. Equal limits fix the count, as with fold-left at 3 and 3. Counts between the limits are in
  // range too, so 2 to 5 covers 3 and 4, and a handler with such a range has to deal with each of
  // them.
  int max_args;
};

// The XPath 1.0 core and its companions, "last" to "id".
constexpr StandardRow kCoreRows[] = {
    {"last", xpath_func_last, 0, 0},
    {"position", xpath_func_position, 0, 0},
    {"string", xpath_func_string, 0, 1},
    {"concat", xpath_func_concat, 2, -1},
    {"starts-with", xpath_func_starts_with, 2, 3},
    {"ends-with", xpath_func_ends_with, 2, 3},
    {"deep-equal", fn_deep_equal, 2, 3},
    {"contains", xpath_func_contains, 2, 3},
    {"substring", xpath_func_substring, 2, 3},
    {"substring-before", xpath_func_substring_before, 2, 3},
    {"substring-after", xpath_func_substring_after, 2, 3},
    {"string-length", xpath_func_string_length, 0, 1},
    {"normalize-space", xpath_func_normalize_space, 0, 1},
    {"translate", xpath_func_translate, 3, 3},
    {"upper-case", xpath_func_upper_case, 1, 1},
    {"lower-case", xpath_func_lower_case, 1, 1},
    {"string-join", xpath_func_string_join, 1, 2},
    {"boolean", xpath_func_boolean, 1, 1},
    {"not", xpath_func_not, 1, 1},
    {"true", xpath_func_true, 0, 0},
    {"false", xpath_func_false, 0, 0},
    {"lang", xpath_func_lang, 1, 1},
    {"number", xpath_func_number, 0, 1},
    {"sum", xpath_func_sum, 1, 2},
    {"floor", xpath_func_floor, 1, 1},
    {"ceiling", xpath_func_ceiling, 1, 1},
    {"round", xpath_func_round, 1, 2},
    {"count", xpath_func_count, 1, 1},
    {"id", xpath_func_id, 1, 1},
};

// The XPath 2.0 to 3.1 library, "exists" to "serialize".
constexpr StandardRow kLibraryRows[] = {
    {"exists", fn_exists, 1, 1},
    {"empty", fn_empty, 1, 1},
    {"head", fn_head, 1, 1},
    {"tail", fn_tail, 1, 1},
    {"reverse", fn_reverse, 1, 1},
    {"unordered", fn_unordered, 1, 1},
    {"doc", fn_doc, 1, 1},
    {"parse-xml", fn_parse_xml, 1, 1},
    {"parse-xml-fragment", fn_not_implemented, 1, 1},
    {"collection", fn_collection, 0, 1},
    {"subsequence", fn_subsequence, 2, 3},
    {"remove", fn_remove, 2, 2},
    {"insert-before", fn_insert_before, 3, 3},
    {"index-of", fn_index_of, 2, 3},
    {"distinct-values", fn_distinct_values, 1, 2},
    {"avg", fn_avg, 1, 1},
    {"min", fn_min, 1, 1},
    {"max", fn_max, 1, 1},
    {"zero-or-one", fn_zero_or_one, 1, 1},
    {"one-or-more", fn_one_or_more, 1, 1},
    {"exactly-one", fn_exactly_one, 1, 1},
    {"function-lookup", fn_function_lookup, 2, 2},
    {"function-name", fn_function_name, 1, 1},
    {"function-arity", fn_function_arity, 1, 1},
    {"for-each", fn_for_each, 2, 2},
    {"filter", fn_filter, 2, 2},
    {"fold-left", fn_fold_left, 3, 3},
    {"fold-right", fn_fold_right, 3, 3},
    {"for-each-pair", fn_for_each_pair, 3, 3},
    {"sort", fn_sort_seq, 1, 3},
    {"apply", fn_apply, 2, 2},
    {"map:for-each", fn_map_for_each, 2, 2},
    {"array:for-each", fn_array_for_each, 2, 2},
    {"array:filter", fn_array_filter, 2, 2},
    {"array:fold-left", fn_array_fold_left, 3, 3},
    {"array:fold-right", fn_array_fold_right, 3, 3},
    {"math:sqrt", fn_not_implemented, 1, 1},
    {"innermost", fn_not_implemented, 1, 1},
    {"outermost", fn_not_implemented, 1, 1},
    {"has-children", fn_not_implemented, 0, 1},
    {"nilled", fn_not_implemented, 0, 1},
    {"path", fn_path, 0, 1},
    {"base-uri", fn_not_implemented, 0, 1},
    {"document-uri", fn_not_implemented, 0, 1},
    {"static-base-uri", fn_not_implemented, 0, 0},
    {"doc-available", fn_doc_available, 1, 1},
    {"json-doc", fn_json_doc, 1, 1},
    {"compare", fn_compare, 2, 3},
    {"codepoint-equal", fn_codepoint_equal, 2, 2},
    {"resolve-QName", fn_resolve_qname, 2, 2},
    {"environment-variable", fn_environment_variable, 1, 1},
    {"available-environment-variables", fn_available_env_vars, 0, 0},
    {"unparsed-text", fn_unparsed_text, 1, 2},
    {"unparsed-text-lines", fn_unparsed_text_lines, 1, 2},
    {"unparsed-text-available", fn_unparsed_text_available, 1, 2},
    {"uri-collection", fn_uri_collection, 0, 1},
    {"random-number-generator", fn_not_implemented, 0, 1},
    {"format-number", fn_not_implemented, 2, 3},
    {"snapshot", fn_not_implemented, 1, 1},
    {"analyze-string", fn_not_implemented, 2, 3},
    {"math:pow", fn_not_implemented, 2, 2},
    {"math:exp", fn_not_implemented, 1, 1},
    {"math:exp10", fn_not_implemented, 1, 1},
    {"math:log", fn_not_implemented, 1, 1},
    {"math:log10", fn_not_implemented, 1, 1},
    {"math:sin", fn_not_implemented, 1, 1},
    {"math:cos", fn_not_implemented, 1, 1},
    {"math:tan", fn_not_implemented, 1, 1},
    {"math:asin", fn_not_implemented, 1, 1},
    {"math:acos", fn_not_implemented, 1, 1},
    {"math:atan", fn_not_implemented, 1, 1},
    {"math:atan2", fn_not_implemented, 2, 2},
    {"math:pi", fn_not_implemented, 0, 0},
    {"abs", fn_not_implemented, 1, 1},
    {"round-half-to-even", fn_not_implemented, 1, 2},
    {"format-integer", fn_not_implemented, 2, 3},
    {"contains-token", fn_contains_token, 2, 2},
    {"default-collation", fn_default_collation, 0, 0},
    {"default-language", fn_default_language, 0, 0},
    {"string-to-codepoints", fn_string_to_codepoints, 1, 1},
    {"codepoints-to-string", fn_codepoints_to_string, 1, 1},
    {"encode-for-uri", fn_encode_for_uri, 1, 1},
    {"iri-to-uri", fn_iri_to_uri, 1, 1},
    {"escape-html-uri", fn_escape_html_uri, 1, 1},
    {"QName", fn_qname, 2, 2},
    {"local-name-from-QName", fn_local_from_qname, 1, 1},
    {"prefix-from-QName", fn_prefix_from_qname, 1, 1},
    {"namespace-uri-from-QName", fn_ns_from_qname, 1, 1},
    {"node-name", fn_not_implemented, 1, 1},
    {"xs:date", fn_xs_date_t, 1, 1},
    {"xs:string", fn_passthrough_ctor, 1, 1},
    {"xs:NCName", fn_ncname_ctor, 1, 1},
    {"xs:Name", fn_name_ctor, 1, 1},
    {"xs:token", fn_token_ctor, 1, 1},
    {"xs:normalizedString", fn_normalizedstring_ctor, 1, 1},
    {"xs:language", fn_language_ctor, 1, 1},
    {"xs:NMTOKEN", fn_nmtoken_ctor, 1, 1},
    {"xs:ID", fn_id_ctor, 1, 1},
    {"xs:IDREF", fn_idref_ctor, 1, 1},
    {"xs:ENTITY", fn_entity_ctor, 1, 1},
    {"xs:anyURI", fn_passthrough_ctor, 1, 1},
    {"xs:integer", fn_xs_integer, 1, 1},
    {"xs:double", fn_xs_double, 1, 1},
    {"xs:float", fn_xs_float, 1, 1},
    {"xs:decimal", fn_xs_decimal, 1, 1},
    {"xs:byte", fn_xs_byte, 1, 1},
    {"xs:unsignedByte", fn_xs_ubyte, 1, 1},
    {"xs:unsignedInt", fn_xs_uint, 1, 1},
    {"xs:int", fn_xs_int, 1, 1},
    {"xs:long", fn_xs_long, 1, 1},
    {"xs:short", fn_xs_short, 1, 1},
    {"xs:unsignedShort", fn_xs_ushort, 1, 1},
    {"xs:unsignedLong", fn_xs_ulong, 1, 1},
    {"xs:negativeInteger", fn_xs_negint, 1, 1},
    {"xs:positiveInteger", fn_xs_posint, 1, 1},
    {"xs:nonPositiveInteger", fn_xs_nonpos, 1, 1},
    {"xs:nonNegativeInteger", fn_xs_nonneg, 1, 1},
    {"xs:boolean", fn_xs_boolean, 1, 1},
    {"xs:dateTime", fn_xs_datetime_t, 1, 1},
    {"xs:time", fn_time_ctor, 1, 1},
    {"xs:duration", fn_duration_ctor, 1, 1},
    {"xs:dayTimeDuration", fn_daytimeduration_ctor, 1, 1},
    {"xs:yearMonthDuration", fn_yearmonthduration_ctor, 1, 1},
    {"xs:QName", fn_qname_ctor, 1, 2},
    {"xs:untypedAtomic", fn_passthrough_ctor, 1, 1},
    {"xs:hexBinary", fn_hexbinary_ctor, 1, 1},
    {"xs:base64Binary", fn_base64binary_ctor, 1, 1},
    {"xs:gYear", fn_gyear_ctor, 1, 1},
    {"xs:gYearMonth", fn_gyearmonth_ctor, 1, 1},
    {"xs:gMonthDay", fn_gmonthday_ctor, 1, 1},
    {"xs:gMonth", fn_gmonth_ctor, 1, 1},
    {"xs:gDay", fn_gday_ctor, 1, 1},
    {"implicit-timezone", fn_implicit_tz, 0, 0},
    {"current-dateTime", fn_current_dt, 0, 0},
    {"current-date", fn_current_date, 0, 0},
    {"current-time", fn_current_time, 0, 0},
    {"adjust-dateTime-to-timezone", fn_adjust_dttz, 1, 2},
    {"adjust-date-to-timezone", fn_adjust_dtetz, 1, 2},
    {"adjust-time-to-timezone", fn_adjust_ttz, 1, 2},
    {"format-dateTime", fn_format_dttz, 2, 5},
    {"format-date", fn_format_dttz, 2, 5},
    {"format-time", fn_format_dttz, 2, 5},
    {"year-from-dateTime", fn_year_from_dt, 1, 1},
    {"year-from-date", fn_year_from_dt, 1, 1},
    {"month-from-date", fn_month_from_dt, 1, 1},
    {"day-from-date", fn_day_from_dt, 1, 1},
    {"hours-from-dateTime", fn_hours_from_t, 1, 1},
    {"minutes-from-dateTime", fn_minutes_from_t, 1, 1},
    {"seconds-from-dateTime", fn_seconds_from_t, 1, 1},
    {"minutes-from-duration", fn_minutes_from_dur, 1, 1},
    {"seconds-from-duration", fn_seconds_from_dur, 1, 1},
    {"timezone-from-dateTime", fn_timezone_from, 1, 1},
    {"timezone-from-date", fn_timezone_from, 1, 1},
    {"timezone-from-time", fn_timezone_from, 1, 1},
    {"parse-ietf-date", fn_parse_ietf_date, 1, 1},
    {"month-from-dateTime", fn_month_from_dt, 1, 1},
    {"day-from-dateTime", fn_day_from_dt, 1, 1},
    {"hours-from-time", fn_hours_from_t, 1, 1},
    {"minutes-from-time", fn_minutes_from_t, 1, 1},
    {"seconds-from-time", fn_seconds_from_t, 1, 1},
    {"days-from-duration", fn_days_from_dur, 1, 1},
    {"hours-from-duration", fn_hours_from_dur, 1, 1},
    {"matches", fn_not_implemented, 2, 3},
    {"replace", fn_not_implemented, 3, 4},
    {"tokenize", fn_not_implemented, 1, 3},
    {"map:get", fn_map_get, 2, 2},
    {"map:size", fn_map_size, 1, 1},
    {"map:keys", fn_map_keys, 1, 1},
    {"map:contains", fn_map_contains, 2, 2},
    {"map:put", fn_map_put, 3, 3},
    {"map:remove", fn_map_remove, 2, 2},
    {"map:merge", fn_map_merge, 1, 1},
    {"array:size", fn_map_size, 1, 1},
    {"array:get", fn_array_get, 2, 2},
    {"array:append", fn_array_append, 2, 2},
    {"array:put", fn_array_put, 3, 3},
    {"array:remove", fn_array_remove, 2, 2},
    {"parse-json", fn_parse_json, 1, 1},
    {"json-to-xml", fn_json_to_xml, 1, 1},
    {"xml-to-json", fn_xml_to_json, 1, 1},
    {"serialize", fn_serialize, 1, 2},
};

// The node-name functions close the table.
constexpr StandardRow kNameRows[] = {
    {"local-name", xpath_func_local_name, 0, 1},
    {"namespace-uri", xpath_func_namespace_uri, 0, 1},
    {"name", xpath_func_name, 0, 1},
};

// Takes the table by reference to an array, so that N is deduced and tables of different lengths
// need no separate count; for kNameRows N is 3. A plain pointer would lose the length and the loop
// below would not compile. The registry is passed on without a null test, so callers have to make
// it first, as both callers here do.
template <size_t N>
void register_rows(XPathRegistry *registry, const StandardRow (&rows)[N]) {
  // Rows are registered in the order in which they stand in the table, so moving a row changes the
  // registration order. The null at the end is the user data: no standard function gets any, and a
  // handler that needs some cannot be registered through these tables.
  for (const StandardRow &row : rows)
    xpath_function_registry_register_ud(registry, row.name, row.handler, row.min_args, row.max_args, nullptr);
}

}  // namespace

// Follows the tables by itself when a row is added or removed. It counts rows, not what a registry
// holds, so it does not change when functions are registered at run time. The value is a constant
// expression, so it is set before any dynamic initialisation runs. A const at namespace scope is
// private to its file unless it has been declared extern, so the header must declare it that way
// for other files to use it.
const uint64_t kXPathStandardFunctionCount =
    std::size(kCoreRows) + std::size(kLibraryRows) + std::size(kNameRows);

// Adds the library rows to whatever the registry already holds and does nothing for a null
// registry. The full initialisation below calls this too, so a caller of that function has no need
// to call this one as well.
void xpath_register_fn31(XPathRegistry *registry) {
  if (registry) register_rows(registry, kLibraryRows);
}

// Fills a registry with the whole standard library. The calls below fix the order: "last" comes
// first and "name" closes the list. With 29 core rows, "exists" is the 30th function this
// registers.
void xpath_function_registry_init_standard(XPathRegistry *registry) {
  // Needed here because register_rows does not test the registry; the test inside
  // xpath_register_fn31 would come too late for the core rows.
  if (!registry) return;
  register_rows(registry, kCoreRows);
  xpath_register_fn31(registry);
  // Kept apart from the core rows so that these three follow the library; merging the two tables
  // would change the registration order.
  register_rows(registry, kNameRows);
}
