// The report of failed attribute lookups on standard error, switched on by
// the environment variable QUORVEL_DEBUG_ATTR_MISS.
#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "core/records/attribute.h"

namespace {

// Writes a short diagnostic for a failed lookup: a line with the element and the wanted name, then
// a line for each of the first attributes in the chain. Two gates come first, the environment
// switch and a counter shared by all threads, so a process writes at most five reports.
constexpr int kMaxReports = 5;
constexpr size_t kListedAttributes = 8;
constexpr size_t kShownNameBytes = 16;

std::atomic<int> g_attr_miss_reports{0};

// Read once for the life of the process.
bool reports_enabled() {
  // Only the presence of the variable counts, not its value.
  static const bool enabled = std::getenv("QUORVEL_DEBUG_ATTR_MISS") != nullptr;
  return enabled;
}

size_t chain_length(const QuorvelElement *element) {
  size_t n = 0;
  for (const QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) ++n;
  return n;
}

void report_attribute(size_t index, const QuorvelAttribute *a) {
  char shown[kShownNameBytes + 1];
  size_t n = 0;
  if (a->name) {
    for (; n < a->name_length && n < kShownNameBytes; ++n) {
      auto c = static_cast<unsigned char>(a->name[n]);
      // Bytes outside printable ASCII become dots, so that a tab or line break in a name cannot
      // break up the output line.
      shown[n] = c >= 32 && c <= 126 ? static_cast<char>(c) : '.';
    }
  }
  shown[n] = '\0';
  std::fprintf(stderr, "  attr[%zu] addr=%p name_ptr=%p len=%zu bytes='%s' hash15=%u entities=%d\n", index,
               static_cast<const void *>(a), static_cast<const void *>(a->name), static_cast<size_t>(a->name_length),
               shown, static_cast<unsigned>(a->hash & kAttributeHashMask), (a->hash & kAttributePending) ? 1 : 0);
}

}  // namespace

void attribute_miss_report(const QuorvelElement *element, const char *needle) {
  if (!reports_enabled()) return;
  // The counter stops at the limit, so that it can never wrap around.
  int written = g_attr_miss_reports.load(std::memory_order_relaxed);
  // A failed exchange reloads written and the limit is tested again: of two threads that both read
  // 4, one stores 5 and reports, the other sees 5 and returns.
  do {
    if (written >= kMaxReports) return;
  } while (!g_attr_miss_reports.compare_exchange_weak(written, written + 1, std::memory_order_relaxed));
  std::fprintf(stderr, "[quorvel-attr-miss] elem=%p needle='%s' chain_len=%zu\n", static_cast<const void *>(element),
               needle, chain_length(element));
  // With 12 attributes, chain_len above says 12 while only attr[0] to attr[7] are listed.
  size_t index = 0;
  for (const QuorvelAttribute *a = attribute_first(element); a && index < kListedAttributes; a = attribute_next(a))
    report_attribute(index++, a);
}
