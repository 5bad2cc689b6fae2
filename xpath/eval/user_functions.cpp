// Caller-registered functions and EXSLT switching on a document, the
// handler behind every caller-registered function, and the release of a
// document's registry and function list when it is freed.
#include "xpath/eval/user_functions.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/document.h"
#include "core/documents/xpath_caches.h"
#include "xpath/values/conversions.h"
#include "xpath/context/eval_context.h"
#include "xpath/eval/function_registry.h"
#include "xpath/context/operators.h"
#include "xpath/values/result.h"
#include "xpath/values/value_carrier.h"

namespace {

// Frees the first count strings, then the array itself, so a partly filled array can be released
// by passing the number of slots filled so far.
void free_strings(char **strings, size_t count) {
  for (size_t i = 0; i < count; ++i) qv::rt_free(strings[i]);
  qv::rt_free(strings);
}

}  // namespace

// Clears the pointer after freeing, which makes a repeated call do nothing.
void xpath_document_drop_registry(QuorvelDocument *doc) {
  if (doc == nullptr || doc->function_registry == nullptr) return;
  xpath_function_registry_free(doc->function_registry);
  doc->function_registry = nullptr;
}

// Frees each node with its name and record, but not the record's user_data, which stays the
// caller's to release.
void xpath_document_release_functions(QuorvelDocument *doc) {
  if (doc == nullptr) return;
  xpath_document_drop_registry(doc);
  DocumentUserFunction *node = doc->user_functions;
  doc->user_functions = nullptr;
  while (node != nullptr) {
    DocumentUserFunction *next = node->next;
    qv::rt_free(node->name);
    qv::rt_free(node->record);
    qv::rt_free(node);
    node = next;
  }
}

extern "C" QuorvelStatus quorvel_xpath_register_function(QuorvelDocument *doc, const char *name,
                                               QuorvelXPathUserFunction callback, void *user_data) {
  if (doc == nullptr || name == nullptr || callback == nullptr) return QUORVEL_ERROR_NULL;
  auto *node = static_cast<DocumentUserFunction *>(qv::rt_calloc(1, sizeof(DocumentUserFunction)));
  auto *record = static_cast<XPathUserFunctionRecord *>(qv::rt_calloc(1, sizeof(XPathUserFunctionRecord)));
  char *copy = qv::rt_strdup(name);
  // One branch covers a failure of any of the three allocations. The document has not been touched
  // yet, so its list and registry stay as they were.
  if (node == nullptr || record == nullptr || copy == nullptr) {
    qv::rt_free(node);
    qv::rt_free(record);
    qv::rt_free(copy);
    return QUORVEL_ERROR_MEMORY;
  }
  record->callback = callback;
  record->user_data = user_data;
  node->name = copy;
  node->callback = callback;
  node->record = record;
  // New nodes go to the front: registering f and then g leaves g, f. Names are not compared, so a
  // repeated name adds a second node ahead of the older one.
  node->next = doc->user_functions;
  doc->user_functions = node;
  // A registry built earlier would lack this function. Pointers into the old registry must not be
  // kept across this call.
  xpath_document_drop_registry(doc);
  return QUORVEL_OK;
}

extern "C" QuorvelStatus quorvel_exslt_enable(QuorvelDocument *doc) {
  if (doc == nullptr) return QUORVEL_ERROR_NULL;
  doc->exslt_enabled = 1;
  xpath_document_drop_registry(doc);
  return QUORVEL_OK;
}

// Finds the callback through the record in ctx->function_data, turns the arguments into text in
// order, and calls it only if all of them succeed.
QuorvelXPathResult *custom_xpath_thunk(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, void *, int,
                                       int) {
  if (ctx == nullptr) return nullptr;
  const auto *record = static_cast<const XPathUserFunctionRecord *>(ctx->function_data);
  if (record == nullptr || record->callback == nullptr) return nullptr;
  // Two arrays: the callback may reorder or overwrite the one it is given.
  size_t slots = nargs > 0 ? nargs : 1;
  // At least one slot is requested, since a zero-size allocation may return null and look like a
  // failure.
  auto *owned = static_cast<char **>(qv::rt_calloc(slots, sizeof(char *)));
  auto *passed = static_cast<char **>(qv::rt_calloc(slots, sizeof(char *)));
  if (owned == nullptr || passed == nullptr) {
    qv::rt_free(owned);
    qv::rt_free(passed);
    return nullptr;
  }
  for (size_t i = 0; i < nargs; ++i) {
    QuorvelXPathResult *value = evaluate_expr(ctx, args[i]);
    char *text = value != nullptr ? xpath_value_text(ctx, value) : nullptr;
    // The text is used after its value is freed and is later freed on its own, so it must not
    // point into the value.
    xpath_result_free(value);
    if (text == nullptr) {
      // If argument 2 fails, slots 0 and 1 are freed. The passed array holds the same pointers, so
      // only the array itself is released.
      free_strings(owned, i);
      qv::rt_free(passed);
      return nullptr;
    }
    owned[i] = passed[i] = text;
  }
  // The strings last only until the callback returns. It must not free them or return one as its
  // answer, because they are freed on the next line.
  char *answer = record->callback(passed, static_cast<unsigned int>(nargs), record->user_data);
  free_strings(owned, nargs);
  qv::rt_free(passed);
  // The callback allocated its text with malloc, which is the runtime
  // allocator the result is released with.
  return answer != nullptr ? xpath_string_result_take(answer) : nullptr;
}
