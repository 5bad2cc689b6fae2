// Results made of plain string items.
#include "functions/text/string_sequence.h"

#include <string_view>

#include "functions/support/handler_support.h"
#include "xpath/values/carrier_text.h"
#include "xpath/values/node_array.h"

// Builds a node-set of plain string items one push at a time and then hands it over as a result.
// The array is created by the first push, and the first failure is remembered, which turns later
// pushes into no-ops and makes the finish free everything and return NULL.
void string_sequence_push(StringSequence *sequence, const char *bytes, size_t length) {
  if (sequence->failed) return;
  if (sequence->array == nullptr) {
    sequence->array = xpath_nodeset_new();
    if (sequence->array == nullptr) {
      sequence->failed = 1;
      return;
    }
    sequence->array->owns_carriers = 1;
  }
  QuorvelNode *item = xpath_carrier_plain_new(std::string_view(bytes, length));
  if (item == nullptr) {
    sequence->failed = 1;
    return;
  }
  // Until the add succeeds the item does not belong to the array and has to be disposed of here.
  if (xpath_nodeset_add(sequence->array, item) != QUORVEL_OK) {
    xpath_nodeset_dispose_node(item);
    sequence->failed = 1;
  }
}

QuorvelXPathResult *string_sequence_finish(StringSequence *sequence, bool sequence_flag) {
  XPathNodeArray *array = sequence->array;
  bool failed = sequence->failed != 0;
  *sequence = StringSequence{};
  if (failed) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  // No piece was pushed: the result still gets a real, empty array, so that the sequence flag can
  // be set on it.
  if (array == nullptr) {
    array = xpath_nodeset_new();
    if (array == nullptr) return nullptr;
    array->owns_carriers = 1;
  }
  array->sequence = sequence_flag ? 1 : 0;
  return fn_nodeset_result(array);
}
