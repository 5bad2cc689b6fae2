// Public texts of carriers, made once and kept on the carrier.
#include "xpath/values/item_display.h"

#include <atomic>

#include "core/memory/alloc.h"
#include "xpath/values/carrier_format.h"
#include "xpath/values/pseudo_node.h"

bool xpath_carrier_needs_display(const QuorvelNode *carrier) {
  const char *text = as_carrier(carrier)->text;
  const char letter = carrier_letter(text);
  return letter == kCarrierMap || letter == kCarrierSequence || letter == kCarrierNodeRef ||
         carrier_is_function(text);
}

const char *xpath_carrier_shown_text(const QuorvelNode *carrier) {
  std::atomic_ref<char *> slot(*xpath_carrier_shown_slot(carrier));
  if (char *kept = slot.load(std::memory_order_acquire)) return kept;
  char *made = xpath_item_display_text(nullptr, carrier);
  // The empty text is not stored, so a later request tries again.
  if (made == nullptr) return "";
  char *expected = nullptr;
  // Threads may build the text at the same time, but only one stores it. The others free their own
  // copy and return the stored one, which the failed exchange left in `expected`.
  if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
  qv::rt_free(made);
  return expected;
}
