// Record tapes: the tape parser's structural scan of a whole document,
// exported as fixed-size entry and attribute records over a NUL-punctuated
// copy of the text.
#include <cstddef>
#include <cstring>

#include "core/memory/alloc.h"
#include "parser/il_tape.h"
#include "parser/wf/wf_check.h"

// Callers read the records by layout.
static_assert(sizeof(QuorvelSaxRecordsEntry) == 44);
// The offsets rise in steps of four from 0 to 40, so a field that is inserted or reordered stops
// the build instead of shifting what callers read.
static_assert(offsetof(QuorvelSaxRecordsEntry, kind) == 0);
static_assert(offsetof(QuorvelSaxRecordsEntry, parent) == 4);
static_assert(offsetof(QuorvelSaxRecordsEntry, next) == 8);
static_assert(offsetof(QuorvelSaxRecordsEntry, name_offset) == 12);
static_assert(offsetof(QuorvelSaxRecordsEntry, name_length) == 16);
static_assert(offsetof(QuorvelSaxRecordsEntry, source_offset1) == 20);
static_assert(offsetof(QuorvelSaxRecordsEntry, start_tag_end) == 24);
static_assert(offsetof(QuorvelSaxRecordsEntry, element_end) == 28);
static_assert(offsetof(QuorvelSaxRecordsEntry, first_attr) == 32);
static_assert(offsetof(QuorvelSaxRecordsEntry, attr_count) == 36);
static_assert(offsetof(QuorvelSaxRecordsEntry, empty_element) == 40);
static_assert(sizeof(QuorvelSaxRecordsAttr) == 20);
static_assert(offsetof(QuorvelSaxRecordsAttr, name_offset) == 0);
static_assert(offsetof(QuorvelSaxRecordsAttr, name_length) == 4);
static_assert(offsetof(QuorvelSaxRecordsAttr, value_offset) == 8);
static_assert(offsetof(QuorvelSaxRecordsAttr, value_length) == 12);
static_assert(offsetof(QuorvelSaxRecordsAttr, needs_normalising) == 16);

// Owns three separate heap blocks: text, entries and attributes. The accessors lend pointers to
// them, which are good until quorvel_sax_records_free.
struct QuorvelSaxRecords {
  char *text;
  uint64_t length;
  QuorvelSaxRecordsEntry *entries;
  uint64_t count;
  QuorvelSaxRecordsAttr *attributes;
  uint64_t attribute_count;
};

namespace {

// Stands both for a failed check and for a scan that gave up without running out of memory, so the
// code alone does not tell them apart.
constexpr int kScanDeclined = -9;
constexpr unsigned kAcceptedFlags = QUORVEL_PARSE_NO_DUP_ATTR_CHECK | QUORVEL_PARSE_NO_POSITIONS;

// Offsets and links are copied unchanged, since each record is stored at the index it had on the
// tape.
QuorvelSaxRecordsEntry entry_of(const IlRecord &r) {
  QuorvelSaxRecordsEntry e{};
  e.kind = r.kind;
  e.parent = r.parent;
  e.next = r.next;
  e.name_offset = r.name_offset;
  e.name_length = r.name_length;
  e.source_offset1 = r.source_offset1;
  e.start_tag_end = r.start_end;
  e.element_end = r.end;
  e.first_attr = r.first_attribute;
  e.attr_count = r.attribute_count;
  e.empty_element = r.empty;
  return e;
}

}  // namespace

extern "C" {

int quorvel_sax_records_parse(const char *text, size_t len, unsigned flags, QuorvelSaxRecords **out) {
  // Cleared before the checks, so an error return leaves the caller a null handle.
  if (out) *out = nullptr;
  if (!out || !text) return QUORVEL_ERROR_NULL;
  if (flags & ~kAcceptedFlags) return QUORVEL_ERROR_INVALID;
  IlTape tape;
  char *copy = nullptr;
  uint32_t root = kIlNone;
  // A text that is not well-formed is declined, its error in the last error.
  const unsigned long failed_before = qv::failed_allocations();
  // A false result can also mean the checker ran out of memory; comparing the failure counter with
  // its value before the call tells the two apart.
  if (!qv::wf_check_document(text, len))
    return qv::failed_allocations() != failed_before ? QUORVEL_ERROR_MEMORY : kScanDeclined;
  // The flags change nothing: whitespace-only runs are entries like any text.
  if (!quorvel_il_run(text, len, 0, &tape, &copy, &root))
    return tape.out_of_memory ? QUORVEL_ERROR_MEMORY : kScanDeclined;
  auto *records = static_cast<QuorvelSaxRecords *>(qv::rt_calloc(1, sizeof(QuorvelSaxRecords)));
  // Each array holds at least one record; the attribute array is sized by
  // the attributes, which may outnumber the entries.
  auto *entries = static_cast<QuorvelSaxRecordsEntry *>(
      qv::rt_alloc((tape.count ? tape.count : 1) * sizeof(QuorvelSaxRecordsEntry)));
  // A document without attributes still asks for one record of 20 bytes, so null here means that
  // memory ran out.
  auto *attributes = static_cast<QuorvelSaxRecordsAttr *>(
      qv::rt_alloc((tape.attribute_count ? tape.attribute_count : 1) * sizeof(QuorvelSaxRecordsAttr)));
  // One allocation may have failed while the others succeeded, and the text copy and tape of the
  // finished scan must go too.
  if (!records || !entries || !attributes) {
    qv::rt_free(records);
    qv::rt_free(entries);
    qv::rt_free(attributes);
    qv::rt_free(copy);
    il_tape_release(&tape);
    return QUORVEL_ERROR_MEMORY;
  }
  // Names are terminated only after the scan, because the NUL lands on the byte behind the name:
  // in "<ab>" the name has offset 1 and length 2, so copy[3], the '>', is overwritten. No byte
  // moves, so the offsets still hold.
  for (size_t i = 0; i < tape.count; ++i) {
    const IlRecord &r = tape.records[i];
    copy[r.name_offset + r.name_length] = '\0';
    entries[i] = entry_of(r);
  }
  // In '<e a="x">' this overwrites the '=' at 4 and the closing quote at 7. The value itself stays
  // raw; needs_normalising only passes on the scan's mark.
  for (size_t i = 0; i < tape.attribute_count; ++i) {
    const IlAttrRecord &a = tape.attributes[i];
    copy[a.name_offset + a.name_length] = '\0';
    copy[a.value_offset + a.value_length] = '\0';
    QuorvelSaxRecordsAttr &out_attr = attributes[i];
    std::memset(&out_attr, 0, sizeof out_attr);
    out_attr.name_offset = a.name_offset;
    out_attr.name_length = a.name_length;
    out_attr.value_offset = a.value_offset;
    out_attr.value_length = a.value_length;
    out_attr.needs_normalising = a.normalise ? 1 : 0;
  }
  records->text = copy;
  records->length = len;
  records->entries = entries;
  records->count = tape.count;
  records->attributes = attributes;
  records->attribute_count = tape.attribute_count;
  il_tape_release(&tape);
  *out = records;
  return QUORVEL_OK;
}

void quorvel_sax_records_free(QuorvelSaxRecords *records) {
  if (!records) return;
  qv::rt_free(records->entries);
  qv::rt_free(records->attributes);
  qv::rt_free(records->text);
  qv::rt_free(records);
}

size_t quorvel_sax_records_count(QuorvelSaxRecords *records) { return records ? records->count : 0; }

const QuorvelSaxRecordsEntry *quorvel_sax_records_data(QuorvelSaxRecords *records) {
  return records ? records->entries : nullptr;
}

// With no attributes the pointer is still non-null, so callers must go by the count. Null records
// give null and a count of 0.
const QuorvelSaxRecordsAttr *quorvel_sax_records_attrs(QuorvelSaxRecords *records, size_t *count) {
  if (count) *count = records ? records->attribute_count : 0;
  return records ? records->attributes : nullptr;
}

// Holds a NUL after each name and attribute value, so strlen stops short of the whole document.
const char *quorvel_sax_records_buffer(QuorvelSaxRecords *records) {
  return records ? records->text : nullptr;
}

}  // extern "C"
