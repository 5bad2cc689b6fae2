// doc, doc-available, parse-xml, parse-xml-fragment, collection,
// uri-collection, json-doc, the unparsed-text functions and the environment
// functions. Resources are local file paths. Documents these functions make
// are attached to the context document, so that nodes of a result stay
// readable after the evaluation returns, until that document is freed.
#include <cstdlib>
#include <cstring>

#include "core/memory/alloc.h"
#include "functions/items/carrier_helpers.h"
#include "functions/support/document_functions.h"
#include "functions/nodes/fragment_unwrap.h"
#include "functions/support/handler_support.h"
#include "functions/json/json_build.h"
#include "functions/json/json_options.h"
#include "functions/support/library_functions.h"
#include "functions/maps/map_array_args.h"
#include "parser/catalog/local_uri.h"
#include "functions/items/sequence_items.h"
#include "xpath/values/node_array.h"
#include "quorvel.h"

extern char **environ;

QuorvelXPathResult *anchored_document(XPathEvalContext *ctx, QuorvelDocument *doc) {
  if (xq_anchor_on_source(ctx, doc) != 0) return nullptr;
  QuorvelNode *node = quorvel_document_node(doc);
  XPathNodeArray *array = node ? xpath_nodeset_new() : nullptr;
  if (!array) return nullptr;
  if (xpath_nodeset_add(array, node) != QUORVEL_OK) {
    xpath_nodeset_free(array);
    return nullptr;
  }
  return fn_nodeset_result(array);
}

namespace {

QuorvelXPathResult *fail(XPathEvalContext *ctx, const char *message, const char *code) {
  xpath_context_error(ctx, "%s", message);
  std::memcpy(ctx->error_code, code, 9);
  return nullptr;
}

// The document a file holds, or NULL.
QuorvelDocument *load_document(const char *path) {
  size_t length = 0;
  char *bytes = qv::load_local_file(path, &length);
  if (!bytes) return nullptr;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(bytes, length, &status);
  quorvel_free_string(bytes);
  return doc;
}

// The xs:string? argument naming a resource (or holding a text): *out NULL
// for the empty sequence. False when the call must fail (XPTY0004 for an
// argument that is no string under the typed rules).
bool optional_text_arg(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs, size_t index, char **out) {
  *out = nullptr;
  QuorvelXPathResult *r = fn_eval_atomized_arg(ctx, args, nargs, index);
  if (r == nullptr) return false;
  const bool refused = fn_string_argument_refused(ctx, r, false);
  if (!refused && !fn_is_empty_nodeset(r)) *out = fn_result_text(ctx, r);
  const bool empty = !refused && fn_is_empty_nodeset(r);
  xpath_result_free(r);
  return !refused && (empty || *out != nullptr);
}

// The length of the text declaration `<?xml ...?>` at the start of the text
// (XML 1.0 §4.3.1: an optional version, then the encoding, nothing else),
// or 0 when it is not one.
size_t text_declaration_length(const char *text) {
  const char *p = text + 5;
  const char *names[2] = {nullptr, nullptr};
  size_t count = 0;
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  for (;;) {
    const char *before = p;
    while (space(*p)) ++p;
    if (p[0] == '?' && p[1] == '>') break;
    if (p == before || count == 2) return 0;
    const char *name = p;
    while ((*p >= 'a' && *p <= 'z')) ++p;
    const size_t length = static_cast<size_t>(p - name);
    while (space(*p)) ++p;
    if (*p++ != '=') return 0;
    while (space(*p)) ++p;
    const char quote = *p;
    if (quote != '"' && quote != '\'') return 0;
    const char *close = std::strchr(p + 1, quote);
    if (close == nullptr || close == p + 1) return 0;
    p = close + 1;
    if (length == 7 && std::strncmp(name, "version", 7) == 0 && count == 0)
      names[count++] = "version";
    else if (length == 8 && std::strncmp(name, "encoding", 8) == 0)
      names[count++] = "encoding";
    else
      return 0;
  }
  if (count == 0 || std::strcmp(names[count - 1], "encoding") != 0) return 0;
  return static_cast<size_t>(p + 2 - text);
}

// The file's bytes, or NULL with the message of `function`.
char *load_text(XPathEvalContext *ctx, const char *path, size_t *length, const char *message) {
  char *bytes = qv::load_local_file(path, length);
  if (!bytes) fail(ctx, message, "FODC0002");
  return bytes;
}

}  // namespace

XPATH_CORE_HANDLER(fn_doc) {
  FN_UNUSED_EXTRAS;
  char *path = nullptr;
  if (!optional_text_arg(ctx, args, nargs, 0, &path)) return nullptr;
  if (path == nullptr) return seq_new();
  QuorvelDocument *doc = load_document(path);
  qv::rt_free(path);
  if (!doc || !quorvel_document_root(doc)) {
    quorvel_document_free(doc);
    return fail(ctx, "doc(): cannot load document", "FODC0002");
  }
  return anchored_document(ctx, doc);
}

XPATH_CORE_HANDLER(fn_doc_available) {
  FN_UNUSED_EXTRAS;
  char *path = nullptr;
  if (!optional_text_arg(ctx, args, nargs, 0, &path)) return nullptr;
  if (path == nullptr) return fn_boolean_result(false);
  QuorvelDocument *doc = load_document(path);
  qv::rt_free(path);
  bool available = doc && quorvel_document_root(doc);
  quorvel_document_free(doc);
  return fn_boolean_result(available);
}

XPATH_CORE_HANDLER(fn_parse_xml) {
  FN_UNUSED_EXTRAS;
  char *text = nullptr;
  if (!optional_text_arg(ctx, args, nargs, 0, &text)) return nullptr;
  if (text == nullptr) return seq_new();
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text, std::strlen(text), &status);
  qv::rt_free(text);
  if (!doc || !quorvel_document_root(doc)) {
    quorvel_document_free(doc);
    return fail(ctx, "parse-xml(): invalid XML", "FODC0006");
  }
  return anchored_document(ctx, doc);
}

// A fragment is parsed inside a wrapper element, whose children then become
// the top-level nodes of the document: any mix of elements, text, comments
// and processing instructions, or nothing at all.
XPATH_CORE_HANDLER(fn_parse_xml_fragment) {
  FN_UNUSED_EXTRAS;
  char *text = nullptr;
  if (!optional_text_arg(ctx, args, nargs, 0, &text)) return nullptr;
  if (text == nullptr) return seq_new();
  // A fragment may start with a text declaration (an external parsed
  // entity's), which is no processing instruction inside the wrapper.
  if (std::strncmp(text, "<?xml", 5) == 0 && text[5] != '\0' && std::strchr(" \t\r\n", text[5]) != nullptr) {
    const size_t declared = text_declaration_length(text);
    if (declared == 0) {
      qv::rt_free(text);
      return fail(ctx, "parse-xml-fragment(): invalid text declaration", "FODC0006");
    }
    std::memmove(text, text + declared, std::strlen(text + declared) + 1);
  }
  constexpr size_t open_length = sizeof kFragmentOpen - 1, close_length = sizeof kFragmentClose - 1;
  size_t text_length = std::strlen(text);
  size_t length = open_length + text_length + close_length;
  auto *wrapped = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!wrapped) {
    qv::rt_free(text);
    return nullptr;
  }
  std::memcpy(wrapped, kFragmentOpen, open_length);
  std::memcpy(wrapped + open_length, text, text_length);
  std::memcpy(wrapped + open_length + text_length, kFragmentClose, close_length + 1);
  qv::rt_free(text);
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(wrapped, length, &status);
  qv::rt_free(wrapped);
  if (!doc || !quorvel_document_root(doc)) {
    quorvel_document_free(doc);
    return fail(ctx, "parse-xml-fragment(): invalid XML", "FODC0006");
  }
  fragment_unwrap(doc);
  return anchored_document(ctx, doc);
}

XPATH_CORE_HANDLER(fn_collection) {
  FN_UNUSED_EXTRAS;
  (void)args, (void)nargs;
  return fail(ctx, "No default collection has been defined", "FODC0002");
}

// No collection is defined, neither the default one nor one by URI.
XPATH_CORE_HANDLER(fn_uri_collection) {
  FN_UNUSED_EXTRAS;
  char *uri = nullptr;
  if (nargs > 0 && !optional_text_arg(ctx, args, nargs, 0, &uri)) return nullptr;
  const bool named = uri != nullptr;
  qv::rt_free(uri);
  return fail(ctx, named ? "FODC0002: uri-collection(): no collection has that URI"
                         : "FODC0002: uri-collection(): no default collection has been defined",
              "FODC0002");
}

XPATH_CORE_HANDLER(fn_json_doc) {
  FN_UNUSED_EXTRAS;
  char *path = nullptr;
  if (!optional_text_arg(ctx, args, nargs, 0, &path)) return nullptr;
  if (path == nullptr) return seq_new();
  JsonOptions options;
  if (!json_options_arg(ctx, args, nargs, 1, JsonOptionsOf::ParseJson, &options)) {
    qv::rt_free(path);
    return nullptr;
  }
  size_t length = 0;
  char *bytes = load_text(ctx, path, &length, "json-doc(): cannot load JSON");
  qv::rt_free(path);
  if (!bytes) return nullptr;
  QuorvelXPathResult *r = json_to_value(ctx, std::string_view(bytes, length), options, "json-doc");
  quorvel_free_string(bytes);
  return r;
}

QuorvelXPathResult *fn_unparsed_text_of(XPathEvalContext *ctx, const char *uri, UnparsedTextForm form) {
  size_t length = 0;
  if (form == UnparsedTextForm::Available) {
    char *bytes = qv::load_local_file(uri, &length);
    quorvel_free_string(bytes);
    return fn_boolean_result(bytes != nullptr);
  }
  const bool lines = form == UnparsedTextForm::Lines;
  char *bytes = load_text(ctx, uri, &length,
                          lines ? "unparsed-text-lines(): cannot load text" : "unparsed-text(): cannot load text");
  if (!bytes) return nullptr;
  if (!lines) {
    QuorvelXPathResult *r = fn_string_result_copy(bytes);
    quorvel_free_string(bytes);
    return r;
  }
  // Lines end at each line feed; a final line feed adds no empty line.
  // Every line is a plain text, never read as an encoded item.
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  size_t start = 0;
  while (ok && start < length) {
    const void *lf = std::memchr(bytes + start, '\n', length - start);
    size_t end = lf ? static_cast<size_t>(static_cast<const char *>(lf) - bytes) : length;
    char *line = qv::rt_strndup(bytes + start, end - start);
    ok = line && seq_push_value(seq, line);
    qv::rt_free(line);
    start = end + 1;
  }
  quorvel_free_string(bytes);
  if (!ok) {
    xpath_result_free(seq);
    return nullptr;
  }
  return seq;
}

namespace {

QuorvelXPathResult *unparsed_text_call(XPathEvalContext *ctx, XPathAstNode **args, size_t nargs,
                                       UnparsedTextForm form) {
  char *path = nullptr;
  if (!optional_text_arg(ctx, args, nargs, 0, &path)) return nullptr;
  char *encoding = nullptr;
  if (form == UnparsedTextForm::Available && nargs > 1 && !fn_eval_string_param(ctx, args, nargs, 1, true, &encoding)) {
    qv::rt_free(path);
    return nullptr;
  }
  qv::rt_free(encoding);
  if (path == nullptr) return form == UnparsedTextForm::Available ? fn_boolean_result(false) : seq_new();
  QuorvelXPathResult *r = fn_unparsed_text_of(ctx, path, form);
  qv::rt_free(path);
  return r;
}

}  // namespace

XPATH_CORE_HANDLER(fn_unparsed_text) {
  FN_UNUSED_EXTRAS;
  return unparsed_text_call(ctx, args, nargs, UnparsedTextForm::Text);
}

XPATH_CORE_HANDLER(fn_unparsed_text_lines) {
  FN_UNUSED_EXTRAS;
  return unparsed_text_call(ctx, args, nargs, UnparsedTextForm::Lines);
}

XPATH_CORE_HANDLER(fn_unparsed_text_available) {
  FN_UNUSED_EXTRAS;
  return unparsed_text_call(ctx, args, nargs, UnparsedTextForm::Available);
}

XPATH_CORE_HANDLER(fn_environment_variable) {
  FN_UNUSED_EXTRAS;
  char *name = nullptr;
  if (!fn_eval_string_param(ctx, args, nargs, 0, true, &name)) return nullptr;
  const char *value = std::getenv(name);
  qv::rt_free(name);
  // A variable the environment lacks gives the empty sequence.
  return value != nullptr ? fn_string_result_copy(value) : seq_new();
}

XPATH_CORE_HANDLER(fn_available_env_vars) {
  FN_UNUSED_EXTRAS;
  (void)args, (void)nargs, (void)ctx;
  QuorvelXPathResult *seq = seq_new();
  bool ok = seq != nullptr;
  for (char **entry = environ; ok && entry && *entry; ++entry) {
    const char *eq = std::strchr(*entry, '=');
    if (!eq) continue;
    char *name = qv::rt_strndup(*entry, static_cast<size_t>(eq - *entry));
    ok = name && seq_push_value(seq, name);
    qv::rt_free(name);
  }
  if (!ok) {
    xpath_result_free(seq);
    return nullptr;
  }
  return seq;
}
