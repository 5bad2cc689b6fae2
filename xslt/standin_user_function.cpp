// Stand-in for the call of a func:function until the engine can run its
// body: every call answers an empty string.
#include "functions/handler_support.h"
#include "xslt/xslt_functions.h"

XSLT_FUNCTION_HANDLER(xslt_fn_user_func) {
  (void)ctx, (void)args, (void)nargs, (void)user_data, (void)min_args, (void)max_args;
  return fn_string_result_copy("");
}
