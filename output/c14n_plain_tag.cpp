// The canonical start tag of elements that render no namespace.
#include "output/c14n_plain_tag.h"

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "output/escape_blocks.h"
#include "output/serialize_write.h"

namespace {

// Elements with more attributes, or longer values, take the general
// writer's way.
constexpr size_t kMostPlainAttributes = 16;
constexpr uint64_t kLongestPlainValue = uint64_t{1} << 40;

// An attribute that neither declares a namespace nor has a prefix (so it
// is in no namespace) and holds its value decoded.
bool is_plain_canonical_attribute(const QuorvelAttribute *a) {
  return a->name && !a->prefix && !(a->hash & kAttributePending) && attribute_value_length(a) < kLongestPlainValue &&
         !name_has_colon(a->name, a->name_length) &&
         !(a->name_length == 5 && std::string_view(a->name, 5) == "xmlns");
}

// Canonical order of attributes in no namespace: by name; the insertion
// below keeps equal names (a parse without the duplicate check lets them
// through) in document order, as the general writer's tie-break does.
bool canonical_name_before(const QuorvelAttribute *a, const QuorvelAttribute *b) {
  return std::string_view(a->name, a->name_length) < std::string_view(b->name, b->name_length);
}

char *put_plain_canonical_value(char *p, const char *bytes, size_t count) {
  return copy_plain_block<Escape::kCanonicalAttribute>(p, bytes, count) ? p + count
                                                                        : escape_canonical_attribute(p, bytes, count);
}

}  // namespace

bool c14n_write_plain_start_tag(WriteCursor &cursor, const QuorvelElement *element, const QualifiedName &name) {
  // An extension record may hold the attributes as written or cached
  // answers; a declaration or a namespace of its own renders something.
  const ElementExtension *extension = element_extension_link(element);
  if (!name.prefix.empty() || (extension && (extension->namespaces || extension_own_namespace(extension))))
    return false;
  // The attributes in canonical order, by insertion into a short array.
  const QuorvelAttribute *sorted[kMostPlainAttributes];
  size_t count = 0;
  size_t room = name.local.size() + 3;
  for (const QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    if (count == kMostPlainAttributes || !is_plain_canonical_attribute(a)) return false;
    size_t at = count++;
    for (; at > 0 && canonical_name_before(a, sorted[at - 1]); --at) sorted[at] = sorted[at - 1];
    sorted[at] = a;
    room += a->name_length + 4 + attribute_value_length(a) * kAttributeEscapeFactor + 16;
  }
  if (!cursor.room(room)) return true;
  char *w = put_bytes(put_bytes(cursor.w, "<", 1), name.local.data(), name.local.size());
  for (size_t i = 0; i < count; ++i) {
    const QuorvelAttribute *a = sorted[i];
    *w++ = ' ';
    w = put_bytes(w, a->name, a->name_length);
    *w++ = '=';
    *w++ = '"';
    w = put_plain_canonical_value(w, attribute_stored_value(a), attribute_value_length(a));
    *w++ = '"';
  }
  *w++ = '>';
  cursor.w = w;
  return true;
}
