// Integration points: foreign elements inside which HTML content rules apply.
#include <initializer_list>
#include <string_view>

#include "html/foreign_points.h"

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "html/context.h"

namespace {

bool value_is(const char *value, const char *lower) { return h_ieq_raw(value, lower); }

bool annotation_with_html(QuorvelElement *element, QuorvelDocument *doc) {
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    // The first attribute with exactly this name decides, since the loop returns on its value and
    // looks at no later one.
    if (std::string_view(attribute_name(a)) != "encoding") continue;
    const char *value = attribute_value(a, doc);
    return value_is(value, "text/html") || value_is(value, "application/xhtml+xml");
  }
  return false;
}

}  // namespace

int h_is_int_point(const HtmlParserContext *ctx, size_t index) {
  // The foreign flag is tested before the name, so an HTML title on the stack answers 0 while an
  // SVG title answers 1.
  if (index >= ctx->depth || !ctx->foreign[index]) return 0;
  QuorvelElement *element = ctx->element[index];
  const char *name = element_local_name(element);
  if (!name) return 0;
  for (const char *point : {"mi", "mo", "mn", "ms", "mtext", "desc", "foreignobject", "title"})
    if (h_ieq_raw(name, point)) return 1;
  if (h_ieq_raw(name, "annotation-xml")) return annotation_with_html(element, ctx->document) ? 1 : 0;
  return 0;
}

int h_top_foreign(const HtmlParserContext *ctx) {
  // An empty stack must stop here, because depth - 1 would wrap around. With svg on top the answer
  // is 1; with desc opened inside it the answer is 0.
  return ctx->depth && ctx->foreign[ctx->depth - 1] && !h_is_int_point(ctx, ctx->depth - 1);
}
