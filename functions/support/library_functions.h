// Handlers of the XPath 2.0 to 3.1 library: sequences, aggregates,
// strings, URIs and QNames, constructor functions, dates and times.
#pragma once

#include "functions/support/core_functions.h"

// Sequences.
XPATH_CORE_HANDLER(fn_exists);
XPATH_CORE_HANDLER(fn_empty);
XPATH_CORE_HANDLER(fn_head);
XPATH_CORE_HANDLER(fn_tail);
XPATH_CORE_HANDLER(fn_reverse);
XPATH_CORE_HANDLER(fn_unordered);
XPATH_CORE_HANDLER(fn_subsequence);
XPATH_CORE_HANDLER(fn_remove);
XPATH_CORE_HANDLER(fn_insert_before);
XPATH_CORE_HANDLER(fn_index_of);
XPATH_CORE_HANDLER(fn_zero_or_one);
XPATH_CORE_HANDLER(fn_one_or_more);
XPATH_CORE_HANDLER(fn_exactly_one);

// Aggregates.
XPATH_CORE_HANDLER(fn_distinct_values);
XPATH_CORE_HANDLER(fn_avg);
XPATH_CORE_HANDLER(fn_min);
XPATH_CORE_HANDLER(fn_max);

// Strings, URIs and QNames.
XPATH_CORE_HANDLER(fn_compare);
XPATH_CORE_HANDLER(fn_codepoint_equal);
XPATH_CORE_HANDLER(fn_collation_key);
XPATH_CORE_HANDLER(fn_contains_token);
XPATH_CORE_HANDLER(fn_normalize_unicode);
XPATH_CORE_HANDLER(fn_string_to_codepoints);
XPATH_CORE_HANDLER(fn_codepoints_to_string);
XPATH_CORE_HANDLER(fn_encode_for_uri);
XPATH_CORE_HANDLER(fn_iri_to_uri);
XPATH_CORE_HANDLER(fn_escape_html_uri);
XPATH_CORE_HANDLER(fn_default_collation);
XPATH_CORE_HANDLER(fn_default_language);
XPATH_CORE_HANDLER(fn_qname);
XPATH_CORE_HANDLER(fn_resolve_qname);
XPATH_CORE_HANDLER(fn_local_from_qname);
XPATH_CORE_HANDLER(fn_prefix_from_qname);
XPATH_CORE_HANDLER(fn_ns_from_qname);

// Constructor functions.
XPATH_CORE_HANDLER(fn_passthrough_ctor);
XPATH_CORE_HANDLER(fn_untyped_atomic_ctor);
XPATH_CORE_HANDLER(fn_anyuri_ctor);
XPATH_CORE_HANDLER(fn_xs_date_t);
XPATH_CORE_HANDLER(fn_xs_datetime_t);
XPATH_CORE_HANDLER(fn_xs_datetimestamp_t);
XPATH_CORE_HANDLER(fn_time_ctor);
XPATH_CORE_HANDLER(fn_duration_ctor);
XPATH_CORE_HANDLER(fn_daytimeduration_ctor);
XPATH_CORE_HANDLER(fn_yearmonthduration_ctor);
XPATH_CORE_HANDLER(fn_ncname_ctor);
XPATH_CORE_HANDLER(fn_name_ctor);
XPATH_CORE_HANDLER(fn_token_ctor);
XPATH_CORE_HANDLER(fn_normalizedstring_ctor);
XPATH_CORE_HANDLER(fn_language_ctor);
XPATH_CORE_HANDLER(fn_nmtoken_ctor);
XPATH_CORE_HANDLER(fn_id_ctor);
XPATH_CORE_HANDLER(fn_idref_ctor);
XPATH_CORE_HANDLER(fn_entity_ctor);
XPATH_CORE_HANDLER(fn_hexbinary_ctor);
XPATH_CORE_HANDLER(fn_base64binary_ctor);
XPATH_CORE_HANDLER(fn_gyear_ctor);
XPATH_CORE_HANDLER(fn_gyearmonth_ctor);
XPATH_CORE_HANDLER(fn_gmonthday_ctor);
XPATH_CORE_HANDLER(fn_gmonth_ctor);
XPATH_CORE_HANDLER(fn_gday_ctor);
XPATH_CORE_HANDLER(fn_qname_ctor);
XPATH_CORE_HANDLER(fn_xs_boolean);
XPATH_CORE_HANDLER(fn_xs_integer);
XPATH_CORE_HANDLER(fn_xs_double);
XPATH_CORE_HANDLER(fn_xs_float);
XPATH_CORE_HANDLER(fn_xs_decimal);
XPATH_CORE_HANDLER(fn_xs_byte);
XPATH_CORE_HANDLER(fn_xs_short);
XPATH_CORE_HANDLER(fn_xs_int);
XPATH_CORE_HANDLER(fn_xs_long);
XPATH_CORE_HANDLER(fn_xs_ubyte);
XPATH_CORE_HANDLER(fn_xs_ushort);
XPATH_CORE_HANDLER(fn_xs_uint);
XPATH_CORE_HANDLER(fn_xs_ulong);
XPATH_CORE_HANDLER(fn_xs_posint);
XPATH_CORE_HANDLER(fn_xs_nonneg);
XPATH_CORE_HANDLER(fn_xs_negint);
XPATH_CORE_HANDLER(fn_xs_nonpos);

// Dates, times and durations.
XPATH_CORE_HANDLER(fn_implicit_tz);
XPATH_CORE_HANDLER(fn_current_dt);
XPATH_CORE_HANDLER(fn_current_date);
XPATH_CORE_HANDLER(fn_current_time);
XPATH_CORE_HANDLER(fn_adjust_dttz);
XPATH_CORE_HANDLER(fn_adjust_dtetz);
XPATH_CORE_HANDLER(fn_adjust_ttz);
XPATH_CORE_HANDLER(fn_format_dttz);
XPATH_CORE_HANDLER(fn_format_date);
XPATH_CORE_HANDLER(fn_format_time);
XPATH_CORE_HANDLER(fn_year_from_dt);
XPATH_CORE_HANDLER(fn_month_from_dt);
XPATH_CORE_HANDLER(fn_day_from_dt);
XPATH_CORE_HANDLER(fn_hours_from_t);
XPATH_CORE_HANDLER(fn_minutes_from_t);
XPATH_CORE_HANDLER(fn_seconds_from_t);
XPATH_CORE_HANDLER(fn_days_from_dur);
XPATH_CORE_HANDLER(fn_hours_from_dur);
XPATH_CORE_HANDLER(fn_minutes_from_dur);
XPATH_CORE_HANDLER(fn_seconds_from_dur);
XPATH_CORE_HANDLER(fn_years_from_dur);
XPATH_CORE_HANDLER(fn_months_from_dur);
XPATH_CORE_HANDLER(fn_datetime_combine);

// Diagnostics.
XPATH_CORE_HANDLER(fn_error);
XPATH_CORE_HANDLER(fn_load_xquery_module);
XPATH_CORE_HANDLER(fn_transform);
XPATH_CORE_HANDLER(fn_trace);

// Atomization.
XPATH_CORE_HANDLER(fn_data);
XPATH_CORE_HANDLER(fn_timezone_from);
XPATH_CORE_HANDLER(fn_parse_ietf_date);

// Marks the handler parameters a handler does not read.
// A result typed xs:QName holding `lexical`, carrying `uri` (NULL or "":
// none). NULL when memory runs out.
QuorvelXPathResult *qname_result(const char *uri, const char *lexical);
// The xs:QName constructor's value for one atomic item (the last parameter,
// the type name, is not read); NULL with FORG0001, FONS0004 or XPTY0004 in
// the context.
QuorvelXPathResult *xpath_qname_from_value(XPathEvalContext *ctx, const QuorvelXPathResult *arg, const char *);
// The namespace URI an xs:QName value carries (a new string in *uri, NULL
// for a name in no namespace or a value that is no QName); false when
// memory runs out.
bool xpath_qname_value_uri(const QuorvelXPathResult *value, char **uri);

// What an argument that must be an xs:QName (or the empty sequence) holds.
enum class QNameArg { Empty, QName, Node, Other };
QNameArg qname_arg_kind(const QuorvelXPathResult *r);

#define FN_UNUSED_EXTRAS (void)user_data, (void)min_args, (void)max_args
