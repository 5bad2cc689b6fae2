// Materialising the pending strings of an element's attributes, so that
// readers never have to decode lazily afterwards.
#include "core/attributes/attribute_strings.h"

#include <cstring>

#include "core/records/attribute.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/memory/pool.h"

namespace {

// Gives a prefixed attribute its prefix string, making its prefix record
// when it has none. Without memory the attribute stays as it was.
void materialize_prefix(QuorvelDocument *doc, QuorvelElement *element, QuorvelAttribute *attribute) {
  const char *colon =
      attribute->name ? static_cast<const char *>(std::memchr(attribute->name, ':', attribute->name_length)) : nullptr;
  if (!colon) return;
  AttributePrefixInfo *info = attribute_prefix_info(attribute);
  if (!info) {
    attribute_attach_prefix(attribute, element, doc->pool, doc);
    return;
  }
  if (info->prefix) return;
  QuorvelStringView view{attribute->name, static_cast<uint64_t>(colon - attribute->name)};
  if (char *prefix = quorvel_sv_to_cstr_pooled(view, doc->pool)) info->prefix = prefix;
}

}  // namespace

void attributes_finalize_strings(QuorvelDocument *doc, QuorvelElement *element) {
  if (!doc || !doc->pool || !element) return;
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    attribute_value(a, doc);
    materialize_prefix(doc, element, a);
  }
}
