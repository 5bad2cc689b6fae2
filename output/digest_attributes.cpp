// The element's own declarations and attributes in its digest.
//
// Declarations are hashed ordered by prefix; attributes as rows of
// (namespace URI, local name, decoded value), sorted by expanded name unless
// attribute order is kept. A prefixed attribute whose prefix is not bound
// (or is "xmlns") is hashed under its full name without URI, so that every
// attribute the element carries takes part in its digest.
#include <algorithm>
#include <cstring>

#include "core/records/attribute.h"
#include "core/records/element.h"
#include "output/digest.h"
#include "output/scratch_array.h"

namespace {

struct AttributeRow {
  const char *uri;  // NULL: none
  const char *local;
  size_t local_length;
  const char *value;
  size_t value_length;
  uint32_t index;  // chain position
  bool dropped;    // repeats an earlier row's expanded name
};

// Up to `kInline` records on the stack, more on the heap.
template <typename T, size_t kInline>
class RowBuffer {
 public:
  explicit RowBuffer(size_t count) : count_(count) {
    if (count <= kInline) {
      data_ = inline_;
    } else if (heap_.reserve(count)) {
      data_ = heap_.data();
    }
  }
  T *data() { return data_; }  // NULL when the heap array could not be had
  size_t size() const { return count_; }

 private:
  T inline_[kInline];
  ScratchArray<T> heap_;
  T *data_ = nullptr;
  size_t count_;
};

int compare_or_empty(const char *a, const char *b) { return std::strcmp(a ? a : "", b ? b : ""); }

// Orders rows by URI, then local name bytewise (shorter first on a tie),
// then chain position.
bool attribute_row_less(const AttributeRow &a, const AttributeRow &b) {
  int c = compare_or_empty(a.uri, b.uri);
  if (c != 0) return c < 0;
  size_t common = std::min(a.local_length, b.local_length);
  c = std::memcmp(a.local, b.local, common);
  if (c != 0) return c < 0;
  if (a.local_length != b.local_length) return a.local_length < b.local_length;
  return a.index < b.index;
}

bool same_expanded_name(const AttributeRow &a, const AttributeRow &b) {
  return compare_or_empty(a.uri, b.uri) == 0 && a.local_length == b.local_length &&
         std::memcmp(a.local, b.local, a.local_length) == 0;
}

AttributeRow attribute_row(QuorvelAttribute *attribute, QuorvelElement *element, uint32_t index, bool *failed) {
  AttributeRow row{};
  const char *name = attribute_name(attribute);
  row.local = name;
  row.local_length = attribute->name ? attribute->name_length : 0;
  if (const char *colon = static_cast<const char *>(std::memchr(name, ':', row.local_length))) {
    if (const char *uri = attribute_namespace(attribute)) {
      row.uri = uri;
      row.local = colon + 1;
      row.local_length -= static_cast<size_t>(row.local - name);
    }
  }
  // Hashing the decoded value keeps the digest the same before and after
  // the value is first read (which decodes it in place).
  bool out_of_memory = false;
  row.value = attribute_value_in_checked(attribute, element, &out_of_memory);
  // The raw value would hash otherwise than the decoded one.
  if (out_of_memory && failed) *failed = true;
  row.value_length = (attribute->hash & kAttributePending) ? std::strlen(row.value) : attribute_value_length(attribute);
  row.index = index;
  return row;
}

}  // namespace

uint64_t digest_declarations(uint64_t h, const QuorvelElement *element, bool *failed) {
  ElementExtension *extension = element_extension_link(element);
  if (!extension || !extension->namespaces) return h;
  size_t count = 0;
  for (QuorvelNamespace *ns = extension->namespaces; ns; ns = ns->next) ++count;
  RowBuffer<QuorvelNamespace *, 16> rows(count);
  if (!rows.data()) {
    if (failed) *failed = true;
    return digest_number(h, 0);
  }
  size_t i = 0;
  for (QuorvelNamespace *ns = extension->namespaces; ns; ns = ns->next) rows.data()[i++] = ns;
  // By prefix; declarations of one prefix by URI, so the order is fixed.
  std::sort(rows.data(), rows.data() + count, [](const QuorvelNamespace *a, const QuorvelNamespace *b) {
    int c = compare_or_empty(a->prefix, b->prefix);
    return c != 0 ? c < 0 : compare_or_empty(a->uri, b->uri) < 0;
  });
  h = digest_number(h, count);
  for (i = 0; i < count; ++i) {
    h = digest_string(h, rows.data()[i]->prefix);
    h = digest_string(h, rows.data()[i]->uri);
  }
  return h;
}

uint64_t digest_attributes(uint64_t h, QuorvelElement *element, unsigned flags, bool *failed) {
  size_t count = 0;
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) ++count;
  if (count == 0) return h;
  RowBuffer<AttributeRow, 32> rows(count);
  AttributeRow *row = rows.data();
  if (!row) {
    if (failed) *failed = true;
    return digest_number(h, 0);
  }
  uint32_t index = 0;
  for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a), ++index) {
    row[index] = attribute_row(a, element, index, failed);
  }
  // Sorting brings rows of one expanded name together, the first in chain
  // order leading; the later ones are dropped.
  std::sort(row, row + count, attribute_row_less);
  size_t kept = count;
  for (size_t i = 1; i < count; ++i) {
    if (same_expanded_name(row[i - 1], row[i])) {
      row[i].dropped = true;
      --kept;
    }
  }
  if (flags & kDigestKeepAttrOrder) {
    std::sort(row, row + count, [](const AttributeRow &a, const AttributeRow &b) { return a.index < b.index; });
  }
  h = digest_number(h, kept);
  for (size_t i = 0; i < count; ++i) {
    if (row[i].dropped) continue;
    h = digest_string(h, row[i].uri);
    h = digest_run(h, row[i].local, row[i].local_length);
    h = digest_run(h, row[i].value, row[i].value_length);
  }
  return h;
}
