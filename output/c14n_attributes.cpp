// Canonical attribute order and values.
#include "output/c14n_attributes.h"

#include <algorithm>

#include "core/memory/alloc.h"
#include "core/records/attribute.h"
#include "output/serialize_write.h"
#include "parser/entity_decode.h"

namespace {

bool is_declaration_name(std::string_view name) {
  // The size test runs first, so name[5] is read only when a sixth character exists: "xmlns" and
  // "xmlns:a" match, "xmlnsfoo" does not.
  return name.starts_with("xmlns") && (name.size() == 5 || name[5] == ':');
}

// The thread's strict mode held off for a scope.
class LenientDecoding {
 public:
  explicit LenientDecoding(bool active) : saved_(quorvel_get_strict_mode()), active_(active) {
    if (active_) quorvel_set_strict_mode(0);
  }
  ~LenientDecoding() {
    // Runs on every way out of the scope; when inactive, neither end touches the thread's mode.
    if (active_) quorvel_set_strict_mode(saved_ ? 1 : 0);
  }
  LenientDecoding(const LenientDecoding &) = delete;
  LenientDecoding &operator=(const LenientDecoding &) = delete;

 private:
  int saved_;
  bool active_;
};

}  // namespace

bool canonical_attribute_before(const CanonicalAttribute &a, const CanonicalAttribute &b) {
  // An empty URI compares lowest, so attributes in no namespace come first.
  if (a.uri != b.uri) return a.uri < b.uri;
  if (a.local != b.local) return a.local < b.local;
  return a.order < b.order;
}

bool collect_canonical_attributes(const QuorvelElement *element, ScratchArray<CanonicalAttribute> *out) {
  out->clear();
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
    const std::string_view name(attribute_name(a), a->name ? a->name_length : 0);
    if (is_declaration_name(name)) continue;
    const size_t colon = name.find(':');
    // Only the first colon splits: "a:b:c" gives the local name "b:c".
    const std::string_view local = colon == std::string_view::npos ? name : name.substr(colon + 1);
    const char *uri = attribute_namespace(a);
    // The order is the count of entries kept so far, so skipped declarations leave no gaps. The
    // views borrow their text, which must outlive the entries.
    if (!out->push(CanonicalAttribute{a, name, local, uri ? std::string_view(uri) : std::string_view(), out->size()}))
      return false;
  }
  // std::sort, not std::stable_sort: the latter takes a scratch buffer
  // from operator new, outside the allocation hooks. The position on the
  // element breaks ties instead.
  if (out->size() > 1) std::sort(out->begin(), out->end(), canonical_attribute_before);
  return true;
}

bool write_canonical_attribute(OutputBuffer *out, const CanonicalAttribute &attribute, bool lenient) {
  QuorvelAttribute *a = attribute.attribute;
  const char *value = attribute_stored_value(a);
  size_t length = attribute_value_length(a);
  char *decoded = nullptr;
  if (a->hash & kAttributePending) {
    // Decoding never lengthens the text.
    decoded = static_cast<char *>(qv::rt_alloc(length + 1));
    if (!decoded) return false;
    LenientDecoding mode(lenient);
    // A zero result leaves value and length on the stored text.
    if (const size_t n = decode_entity(value, decoded, length + 1)) {
      value = decoded;
      length = n;
    }
  }
  // Reserves the worst case up front, since the writes below go through a raw pointer unchecked.
  // The 4 covers the space, the equals sign and two quotes: for the name "id", 6 bytes besides the
  // value.
  const bool room = out_room_escaped(out, length, kAttributeEscapeFactor, attribute.name.size() + 4);
  if (room) {
    char *w = out_end(out);
    *w++ = ' ';
    w = put_bytes(w, attribute.name.data(), attribute.name.size());
    w = put_bytes(w, "=\"", 2);
    w = escape_canonical_attribute(w, value, length);
    *w++ = '"';
    out_commit(out, w);
  }
  // Freed only now because value may point into this copy; a failed reservation passes here too.
  qv::rt_free(decoded);
  return room;
}
