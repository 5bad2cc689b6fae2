// The message list of a validation and the two message forms.
#include <cstdarg>
#include <cstdio>

#include "core/memory/alloc.h"
#include "schema/xsd/validation/validate.h"
#include "xpath/values/stable_sort.h"

namespace {

// Formats validation messages and keeps them in a list of three parallel arrays, for text, line
// and column, that share one index. A report builds its names and message in fixed stack buffers,
// cutting what does not fit, and the list then stores its own copy, which it holds until it is
// cleared. Sorting by position moves all three arrays together. When memory runs out a message is
// dropped or the order stays as it was, and the caller is not told.
constexpr size_t kLongMessage = 640;
constexpr size_t kShortMessage = 256;

const char *or_unknown(const char *text) { return text ? text : "?"; }
const char *or_invalid(const char *text) { return text ? text : "invalid"; }

// Formats into `capacity` bytes; a text that does not fit is cut before the
// character that would straddle the end, so no message ends in half a
// UTF-8 sequence.
void format_cut(char *out, size_t capacity, const char *format, ...) __attribute__((format(printf, 3, 4)));
// The capacity must be at least 2, because the search for the last character starts at capacity -
// 2.
void format_cut(char *out, size_t capacity, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int written = std::vsnprintf(out, capacity, format, args);
  va_end(args);
  if (written < 0) {
    out[0] = '\0';
    return;
  }
  // The count excludes the terminator, so a result equal to the capacity has already lost a byte.
  if (static_cast<size_t>(written) < capacity) return;
  // The text kept is out[0, end); find where its last character starts.
  size_t end = capacity - 1;
  size_t lead = end - 1;
  while (lead > 0 && (static_cast<unsigned char>(out[lead]) & 0xC0) == 0x80) --lead;
  unsigned char first = static_cast<unsigned char>(out[lead]);
  size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
  // With capacity 256, end is 255: a two-byte character starting at 254 would need byte 255 and is
  // dropped, while one starting at 253 just fits and stays.
  if (lead + length > end) end = lead;
  out[end] = '\0';
}

}  // namespace

// Copies the text, so callers may pass a stack buffer.
void xsd_errors_push(XsdErrorList *list, const char *text, uint32_t line, uint32_t column) {
  if (list->count == list->capacity) {
    uint64_t capacity = list->capacity ? list->capacity * 2 : 8;
    auto *texts = static_cast<char **>(qv::rt_realloc(list->texts, capacity * sizeof(char *)));
    if (!texts) return;
    list->texts = texts;
    auto *lines = static_cast<uint32_t *>(qv::rt_realloc(list->lines, capacity * sizeof(uint32_t)));
    if (!lines) return;
    list->lines = lines;
    auto *columns = static_cast<uint32_t *>(qv::rt_realloc(list->columns, capacity * sizeof(uint32_t)));
    if (!columns) return;
    list->columns = columns;
    // Set only once all three arrays have grown. If a later one fails, the earlier ones are merely
    // larger than recorded, and the next push tries again.
    list->capacity = capacity;
  }
  char *copy = qv::rt_strdup(text);
  if (!copy) return;
  list->texts[list->count] = copy;
  list->lines[list->count] = line;
  list->columns[list->count] = column;
  ++list->count;
}

// Leaves an empty list that can be filled again.
void xsd_errors_clear(XsdErrorList *list) {
  for (uint64_t i = 0; i < list->count; ++i) qv::rt_free(list->texts[i]);
  qv::rt_free(list->texts);
  qv::rt_free(list->lines);
  qv::rt_free(list->columns);
  *list = XsdErrorList{};
}

// Namespace "urn:a" with local name "b" gives "{urn:a}b"; a null or empty namespace gives just
// "b". Returns the caller's buffer, so the call can be used as an argument.
const char *xsd_clark_name(char *out, size_t capacity, const char *ns, const char *local) {
  if (ns && *ns)
    format_cut(out, capacity, "{%s}%s", ns, or_unknown(local));
  else
    format_cut(out, capacity, "%s", or_unknown(local));
  return out;
}

void xsd_report_at(XsdRun *run, QuorvelElement *element, const char *word, const char *name, const char *name_ns,
                   const char *text) {
  QuorvelSourcePosition position{};
  quorvel_node_source_position(quorvel_element_as_node(element), &position);
  char own[kShortMessage];
  xsd_clark_name(own, sizeof own, element ? quorvel_element_namespace(element) : nullptr,
                 element ? quorvel_element_name(element) : nullptr);
  char named[kShortMessage];
  xsd_clark_name(named, sizeof named, name_ns, name);
  // Two names of up to 255 bytes each leave little room for a long text; as the text comes last,
  // it is what gets cut.
  char message[kLongMessage];
  if (position.line > 0)
    format_cut(message, sizeof message, "element '%s' @%u:%u: %s '%s': %s", own, position.line, position.column, word,
               named, or_invalid(text));
  else
    format_cut(message, sizeof message, "element '%s': %s '%s': %s", own, word, named, or_invalid(text));
  xsd_errors_push(&run->errors, message, position.line, position.column);
}

void xsd_errors_in_document_order(XsdErrorList *list) {
  struct Entry {
    char *text;
    uint32_t line;
    uint32_t column;
  };
  uint64_t n = list->count;
  bool ordered = true;
  // Equal positions count as ordered, so a list that needs no sorting costs one pass and no
  // allocation.
  for (uint64_t i = 1; i < n && ordered; ++i)
    ordered = list->lines[i - 1] < list->lines[i] ||
              (list->lines[i - 1] == list->lines[i] && list->columns[i - 1] <= list->columns[i]);
  if (ordered) return;
  auto *entries = static_cast<Entry *>(qv::rt_alloc(n * sizeof(Entry)));
  if (!entries) return;  // the messages stay in the order they were found
  for (uint64_t i = 0; i < n; ++i) entries[i] = Entry{list->texts[i], list->lines[i], list->columns[i]};
  // The sort must be stable, so that messages at the same position keep the order they were
  // reported in. The list is rewritten only on success; until then it is untouched, as the entries
  // are copies.
  if (xpath_stable_sort(entries, n, [](const Entry &a, const Entry &b) {
        return a.line < b.line || (a.line == b.line && a.column < b.column);
      })) {
    for (uint64_t i = 0; i < n; ++i) {
      list->texts[i] = entries[i].text;
      list->lines[i] = entries[i].line;
      list->columns[i] = entries[i].column;
    }
  }
  // Frees only the array; the strings its entries point to still belong to the list.
  qv::rt_free(entries);
}
