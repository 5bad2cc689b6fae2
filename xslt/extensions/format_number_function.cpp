// format-number() in a transform: the number formatted by a picture with
// one of the stylesheet's decimal formats, chosen by name.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/numbers/format_functions.h"
#include "functions/support/handler_support.h"
#include "functions/numbers/number_format.h"
#include "functions/numbers/number_picture.h"
#include "functions/support/text_algorithms.h"
#include "xpath/eval/binding_sets.h"
#include "xpath/values/numeric_argument.h"
#include "xslt/compile/xslt_compile.h"
#include "xslt/model/xslt_functions.h"

namespace {

// The declaration a format name selects: the first one whose name equals
// it, or whose expanded name matches; else the first (unnamed) one.
const XsltDecimalFormat *choose_format(XPathEvalContext *ctx, const XsltDecimalFormat *formats, const char *name,
                                       bool *unknown) {
  *unknown = false;
  if (name[0] == '\0') return formats;
  *unknown = true;
  if (formats == nullptr) return formats;
  // Compared as expanded names, the prefix bound by the expression's namespaces.
  char *key = xslt_expanded_name_in(ctx->namespaces, name);
  if (key == nullptr) return formats;
  for (const XsltDecimalFormat *f = formats; f != nullptr; f = f->next) {
    if (f->name != nullptr && std::strcmp(f->name, key) == 0) {
      *unknown = false;
      qv::rt_free(key);
      return f;
    }
  }
  qv::rt_free(key);
  return formats;
}

XPathDecimalFormat format_of(const XsltDecimalFormat *declared) {
  if (declared == nullptr) return quorvel_format_number_default;
  XPathDecimalFormat format = quorvel_format_number_default;
  if (declared->decimal_separator != nullptr) format.decimal_separator = declared->decimal_separator;
  if (declared->grouping_separator != nullptr) format.grouping_separator = declared->grouping_separator;
  if (declared->nan != nullptr) format.nan_text = declared->nan;
  if (declared->infinity != nullptr) format.infinity_text = declared->infinity;
  if (declared->zero_digit != '\0') format.zero_digit = declared->zero_digit;
  if (declared->minus_sign != '\0') format.minus_sign = declared->minus_sign;
  return format;
}

// Every character of the declared format, for the XPath 3.1 formatter;
// the views point into the declaration.
NumberPictureFormat picture_format_of(const XsltDecimalFormat *declared, const XPathDecimalFormat &format) {
  NumberPictureFormat f = number_picture_format_of(format);
  if (declared == nullptr) return f;
  auto take = [](const char *declared_text, std::string_view *field) {
    if (declared_text != nullptr && *declared_text != '\0') *field = declared_text;
  };
  take(declared->minus_text, &f.minus);
  take(declared->percent_text, &f.percent);
  take(declared->per_mille_text, &f.per_mille);
  take(declared->digit, &f.digit);
  take(declared->pattern_separator, &f.pattern);
  take(declared->exponent_separator, &f.exponent);
  if (declared->zero_text != nullptr && *declared->zero_text != '\0')
    f.zero = xpath_utf8_code_point(declared->zero_text, std::strlen(declared->zero_text));
  return f;
}

// Whether the declaration names a character beyond the separators, the
// texts and ASCII zero and minus signs.
bool declares_more_characters(const XsltDecimalFormat *declared) {
  if (declared == nullptr) return false;
  auto beyond_ascii = [](const char *text) { return text != nullptr && static_cast<unsigned char>(*text) >= 0x80; };
  return declared->digit != nullptr || declared->pattern_separator != nullptr || declared->percent_text != nullptr ||
         declared->per_mille_text != nullptr || declared->exponent_separator != nullptr ||
         beyond_ascii(declared->zero_text) || beyond_ascii(declared->minus_text) ||
         beyond_ascii(declared->decimal_separator) || beyond_ascii(declared->grouping_separator);
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_format_number) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  QuorvelXPathResult *number = fn_eval_arg(ctx, args, nargs, 0);
  if (number != nullptr && !xpath_check_numeric_argument(ctx, number, "format-number")) {
    xpath_result_free(number);
    return nullptr;
  }
  double value = number != nullptr ? result_to_number(number) : 0;
  char *picture = xslt_fn_arg_string(ctx, args, nargs, 1);
  char *name = nargs > 2 ? xslt_fn_arg_string(ctx, args, nargs, 2) : qv::rt_strdup("");
  QuorvelXPathResult *result = nullptr;
  if (picture != nullptr && name != nullptr) {
    const XsltDecimalFormat *formats =
        state != nullptr && state->stylesheet != nullptr ? state->stylesheet->decimal_formats : nullptr;
    bool unknown = false;
    const XsltDecimalFormat *declared = choose_format(ctx, formats, name, &unknown);
    XPathDecimalFormat format = format_of(declared);
    // XSLT 2.0 and later format by the XPath 3.1 rules; 1.0 keeps its own
    // except for a format that declares characters its own rules do not
    // read, where a picture the 3.1 rules refuse still falls back to them.
    bool version_1 = state == nullptr || state->stylesheet == nullptr || state->stylesheet->version < 2;
    bool bad_picture = false;
    char *text = nullptr;
    // A name that no xsl:decimal-format declares is an error from XSLT 2.0
    // on (FODF1280, XTDE1280 in 2.0); a 1.0 stylesheet takes the default.
    const bool refused = unknown && !version_1;
    if (refused)
      fn_coded_error(ctx, "FODF1280", "format-number: no decimal format is named by the third argument");
    else if (number != nullptr && (!version_1 || declares_more_characters(declared)))
      text = format_number_value_in(ctx, number, picture, picture_format_of(declared, format), &bad_picture);
    if (refused) {
    } else if (text != nullptr) {
      result = fn_string_result(text);
    } else if (bad_picture && !version_1) {
      result = fn_coded_error(ctx, "FODF1310", "format-number: invalid picture string");
    } else {
      char *own = quorvel_format_number_core(picture, &format, value);
      result = own != nullptr ? fn_string_result(own) : fn_string_result_copy("");
    }
  }
  xpath_result_free(number);
  qv::rt_free(picture);
  qv::rt_free(name);
  return result;
}
