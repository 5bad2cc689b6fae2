// document(): the stylesheet's own document for an empty text, otherwise
// the document read from the file path as written, each path read at most
// once per run.
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "functions/handler_support.h"
#include "xpath/node_array.h"
#include "xslt/xslt_functions.h"

namespace {

// Looks the path up by exact text, so "a.xml" and "./a.xml" count as two documents. A failed read
// or parse adds no record, and a later call with the same path tries again.
QuorvelDocument *loaded_document(XsltTransformState *state, const char *uri) {
  for (XsltLoadedDocument *d = state->loaded_documents; d != nullptr; d = d->next)
    if (std::strcmp(d->uri, uri) == 0) return d->document;
  size_t length = 0;
  char *text = quorvel_load_file(uri, &length);
  if (text == nullptr) return nullptr;
  QuorvelDocument *document = quorvel_parse_string(text, length, nullptr);
  quorvel_free_string(text);
  if (document == nullptr) return nullptr;
  auto *cell = static_cast<XsltLoadedDocument *>(qv::rt_calloc(1, sizeof(XsltLoadedDocument)));
  char *copy = qv::rt_strdup(uri);
  // Without a record the end-of-run release could not find the document, so it is freed here and
  // the load fails as a whole.
  if (cell == nullptr || copy == nullptr) {
    qv::rt_free(cell);
    qv::rt_free(copy);
    quorvel_document_free(document);
    return nullptr;
  }
  *cell = XsltLoadedDocument{copy, document, state->loaded_documents};
  // From here the run state owns the document; callers only borrow the pointer.
  state->loaded_documents = cell;
  return document;
}

}  // namespace

XSLT_FUNCTION_HANDLER(xslt_fn_document) {
  (void)min_args, (void)max_args;
  auto *state = static_cast<XsltTransformState *>(user_data);
  char *uri = xslt_fn_arg_string(ctx, args, nargs, 0);
  if (uri == nullptr) return nullptr;
  QuorvelDocument *document = nullptr;
  // With no state, document stays null and neither source is consulted.
  if (state != nullptr)
    document = uri[0] == '\0' ? state->stylesheet_document : loaded_document(state, uri);
  // Any new record holds its own copy of the path, so this string can go.
  qv::rt_free(uri);
  XPathNodeArray *array = xpath_nodeset_new();
  if (array == nullptr) return nullptr;
  // A null document does not end the call: the null node is passed on, and the status of the add
  // decides the outcome.
  QuorvelNode *node = document != nullptr ? quorvel_document_get_node(document) : nullptr;
  if (xpath_nodeset_add(array, node) != QUORVEL_OK) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  return fn_nodeset_result(array);
}
