// Argument readers shared by the map: and array: functions.
#include "functions/maps/map_array_args.h"
#include "xpath/values/item_texts.h"
#include "xpath/values/map_keys.h"

#include <cmath>

#include "functions/items/carrier_helpers.h"
#include "functions/support/handler_support.h"
#include "functions/items/sequence_items.h"

// Evaluates one argument by index and reduces it to a key text, a member text, a 64-bit position
// or a container's text. The first three free the evaluated result before returning; map_first_arg
// hands it back, because *map_text points into it and is valid only while it lives.
bool map_value_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  *out = nullptr;
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (!r) return false;
  *out = xpath_map_key_text(ctx, r);
  xpath_result_free(r);
  return *out != nullptr;
}

bool map_member_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  *out = nullptr;
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (!r) return false;
  *out = xpath_item_text_typed_of(ctx, r);
  xpath_result_free(r);
  return *out != nullptr;
}

bool map_position_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, int64_t *out) {
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (!r) return false;
  // Truncation gives 2 for 2.9 and -2 for -2.9. The upper bound below is exclusive because 2^63
  // does not fit in int64_t, whereas -2^63 does.
  double t = std::trunc(result_to_number(r));
  xpath_result_free(r);
  *out = (std::isnan(t) || t < -9223372036854775808.0 || t >= 9223372036854775808.0) ? INT64_MIN
                                                                                      : static_cast<int64_t>(t);
  return true;
}

QuorvelXPathResult *map_first_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index,
                                  const char **map_text, ContainerKind kind) {
  QuorvelXPathResult *r = fn_eval_arg(ctx, args, nargs, index);
  if (!container_result_fits(ctx, r, kind)) {
    xpath_result_free(r);
    // With the result cleared, *map_text becomes NULL too instead of pointing into freed memory.
    r = nullptr;
  }
  *map_text = r ? map_text_of(fn_first_item(r)) : nullptr;
  return r;
}
