// normalize-unicode($arg, $normalizationForm?): the text in one of the
// Unicode normalization forms, NFC by default.
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "functions/support/text_algorithms.h"
#include "functions/collation/unicode_normalization.h"

namespace {

// The form named by the argument, upper-cased and trimmed of blanks; false
// for a name this library does not support. An empty name leaves the text
// as it is (*keep set).
bool read_form(const char *name, NormalForm *form, bool *keep) {
  std::string_view text = name;
  while (!text.empty() && xpath_is_space(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && xpath_is_space(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  char upper[8] = {};
  if (text.size() >= sizeof upper) return false;
  for (size_t i = 0; i < text.size(); ++i)
    upper[i] = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 'a' + 'A') : text[i];
  *keep = text.empty();
  constexpr struct {
    const char *name;
    NormalForm form;
  } kForms[] = {{"NFC", NormalForm::NFC}, {"NFD", NormalForm::NFD}, {"NFKC", NormalForm::NFKC},
                {"NFKD", NormalForm::NFKD}};
  for (const auto &f : kForms)
    if (std::strcmp(upper, f.name) == 0) {
      *form = f.form;
      return true;
    }
  return *keep;
}

}  // namespace

XPATH_CORE_HANDLER(fn_normalize_unicode) {
  FN_UNUSED_EXTRAS;
  char *text = nullptr;
  if (!arg_string(ctx, args, nargs, 0, false, &text)) return nullptr;
  NormalForm form = NormalForm::NFC;
  bool keep = false;
  if (nargs >= 2) {
    char *name = nullptr;
    if (!arg_string(ctx, args, nargs, 1, true, &name)) {
      qv::rt_free(text);
      return nullptr;
    }
    if (name == nullptr) {  // the form is a required string
      qv::rt_free(text);
      return fn_coded_error(ctx, "XPTY0004", "normalize-unicode: the normalization form must be a string");
    }
    bool known = read_form(name, &form, &keep);
    qv::rt_free(name);
    if (!known) {
      qv::rt_free(text);
      return fn_coded_error(ctx, "FOCH0003", "normalize-unicode: unsupported normalization form");
    }
  }
  if (keep) return fn_string_result(text);
  char *normalized = unicode_normalize(text != nullptr ? text : "", form);
  qv::rt_free(text);
  if (normalized == nullptr) return fn_coded_error(ctx, "FOER0000", "normalize-unicode: out of memory");
  return fn_string_result(normalized);
}
