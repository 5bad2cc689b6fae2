// End-tag rules: which open elements an end tag closes.
#include <cstring>

#include "core/element.h"
#include "html/insertion.h"
#include "html/tree_rules.h"

namespace {

// The nearest open element of that name, wherever it lies, is popped
// through; void end tags and names with no open element are ignored.
void pop_through_nearest(HtmlParserContext *ctx, const char *lower) {
  if (ctx->depth == 0) return;
  if (h_is_void_id(h_tag_lookup(lower, std::strlen(lower)))) return;
  for (size_t i = ctx->depth; i-- > 0;) {
    if (std::strcmp(element_local_name(ctx->element[i]), lower) == 0) {
      ctx->depth = i;
      return;
    }
  }
}

}  // namespace

void h_end_tag_rules(HtmlParserContext *ctx, const char *, size_t, const char *lower) {
  pop_through_nearest(ctx, lower);
}
