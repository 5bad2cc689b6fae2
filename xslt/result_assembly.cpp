// The text of a result built as a tree: the XML declaration, the document
// type line, the nodes made before and after the root element, the html,
// xhtml and text methods, then character maps and the output encoding.
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "output/output_buffer.h"
#include "output/serializer_settings.h"
#include "xslt/engine.h"
#include "xslt/result_serialize.h"

namespace {

void append(OutputBuffer *out, const char *text) {
  if (text) buffer_append_len(out, text, std::strlen(text));
}

}  // namespace

// The caller owns the returned string. Text and CDATA content comes back as stored, with no
// escaping and no CDATA markers; comments and processing instructions are put together in a
// buffer.
char *serialize_frag_node_text(QuorvelNode *node, int html, const QuorvelSerializeOptions *options,
                               const SerializerSettings *settings) {
  switch (quorvel_node_get_type(node)) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *element = quorvel_node_as_element(node);
      return settings ? quorvel_element_serialize_ex(element, options, settings)
                      : quorvel_element_serialize(element, options);
    }
    case QUORVEL_NODE_TEXT:
      return qv::rt_strdup(quorvel_text_node_get_content(node));
    case QUORVEL_NODE_CDATA:
      return qv::rt_strdup(quorvel_cdata_node_get_content(node));
    default:
      break;
  }
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  if (quorvel_node_get_type(node) == QUORVEL_NODE_COMMENT) {
    append(out, "<!--");
    append(out, quorvel_comment_node_get_content(node));
    append(out, "-->");
  } else if (quorvel_node_get_type(node) == QUORVEL_NODE_PI) {
    const char *data = quorvel_pi_node_get_data(node);
    append(out, "<?");
    append(out, quorvel_pi_node_get_target(node));
    // The space is written only when there is data: target "t" with data "x" gives <?t x?>, and
    // empty data gives <?t?>. The html method closes both with a plain ">".
    if (data && *data) {
      append(out, " ");
      append(out, data);
    }
    append(out, html ? ">" : "?>");
  }
  return output_buffer_take(out, nullptr);
}

namespace {

// What the assembly steps share. The settings stay zero until rooted_text fills them, and
// rootless_text serializes its nodes without them.
struct Assembly {
  const XsltCompiledStylesheet *sheet;
  QuorvelDocument *document;
  QuorvelElement *root;
  int html;
  QuorvelSerializeOptions options;
  SerializerSettings settings;
};

// Each pre-root node's text, concatenated; false without memory.
bool append_nodes(OutputBuffer *out, const Assembly &a, const XsltNodeCell *cells, bool with_settings) {
  for (const XsltNodeCell *cell = cells; cell; cell = cell->next) {
    char *text = serialize_frag_node_text(cell->node, a.html, &a.options, with_settings ? &a.settings : nullptr);
    // The text of earlier nodes stays in the buffer on failure, so the caller must discard the
    // buffer or mark it as failed.
    if (!text) return false;
    append(out, text);
    qv::rt_free(text);
  }
  return true;
}

// A result without root element: a declaration and its top-level nodes.
char *rootless_text(const Assembly &a, const XsltNodeCell *pre_root) {
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  if (a.options.declaration) append(out, "<?xml version=\"1.0\"?>\n");
  if (!append_nodes(out, a, pre_root, false)) out->error = 1;
  return output_buffer_take(out, nullptr);
}

// The length of the XML declaration at the start of a body, 0 for none.
size_t declaration_length(const char *body) {
  // For <?xml version="1.0"?> the "?>" starts at 19, so the length is 21. A declaration that is
  // never closed counts as none.
  if (std::strncmp(body, "<?xml", 5) != 0) return 0;
  const char *end = std::strstr(body, "?>");
  return end ? static_cast<size_t>(end + 2 - body) : 0;
}

// Serializes the document once, then splices the doctype line and the pre-root nodes in behind the
// declaration and appends the nodes that follow the root. NULL when any of these pieces could not
// be made.
char *rooted_text(Assembly &a, const XsltNodeCell *pre_root) {
  const XsltCompiledStylesheet *sheet = a.sheet;
  if (sheet->standalone >= 0) {
    quorvel_document_set_standalone(a.document, sheet->standalone);
    if (!quorvel_document_version(a.document)) quorvel_document_set_version(a.document, "1.0");
  }
  a.settings.cdata_elements = sheet->cdata_elements;
  a.settings.cdata_element_count = sheet->cdata_element_count;
  a.settings.method = a.html ? kSerializeHtml : 0;
  a.settings.whitespace_text_is_content = !a.html && a.options.indent ? 1 : 0;
  a.settings.xhtml = a.html ? 0 : xhtml_doctype(sheet->doctype_public, sheet->doctype_system);
  // The meta step gives no result to test, so the failure count is read before it and compared
  // after it; a change means memory ran out.
  unsigned long failures = qv::failed_allocations();
  if (a.html) inject_html_meta(a.document, sheet->encoding ? sheet->encoding : "UTF-8");
  if (qv::failed_allocations() != failures) return nullptr;

  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  char *body = quorvel_document_serialize_ex(a.document, &a.options, &a.settings);
  char *doctype = xslt_doctype_line(sheet, a.root, a.html);
  bool html5 = a.html && sheet->output_version && sheet->output_version[0] == '5';
  // A NULL doctype is normal when none is wanted and a failure when one is. With the html method,
  // an output version such as "5.0" wants one even without identifiers.
  bool doctype_wanted = html5 || sheet->doctype_system || sheet->doctype_public;
  OutputBuffer *pre = output_buffer_create();
  bool ok = body && pre && append_nodes(pre, a, pre_root, true) && (doctype || !doctype_wanted);
  if (ok) {
    size_t declaration = declaration_length(body);
    buffer_append_len(out, body, declaration);
    const char *rest = body + declaration;
    // With a declaration of 21 characters and a line feed after it, the doctype goes in at 21 and
    // that line feed is dropped; break_after_declaration adds one later if the doctype does not
    // begin with it.
    if (doctype) {
      append(out, doctype);
      if (declaration && *rest == '\n') ++rest;
    }
    if (pre->length) {
      if (declaration && *rest == '\n') buffer_append_char(out, *rest++);
      buffer_append_len(out, pre->data, pre->length);
    }
    append(out, rest);
    for (QuorvelNode *node = quorvel_node_next_sibling(quorvel_element_as_node(a.root)); node && ok;
         node = quorvel_node_next_sibling(node)) {
      char *text = serialize_frag_node_text(node, a.html, &a.options, &a.settings);
      ok = text != nullptr;
      append(out, text);
      qv::rt_free(text);
    }
    if (a.options.indent) buffer_append_char(out, '\n');
  }
  qv::rt_free(body);
  qv::rt_free(doctype);
  output_buffer_destroy(pre);
  if (!ok) {
    output_buffer_destroy(out);
    return nullptr;
  }
  return output_buffer_take(out, nullptr);
}

// A line feed after the declaration when the text has none there.
char *break_after_declaration(char *text) {
  size_t declaration = declaration_length(text);
  if (!declaration || text[declaration] == '\n') return text;
  size_t length = std::strlen(text);
  // The two extra bytes hold the line feed and the terminator. For a text of 25 with a declaration
  // of 21, the second copy moves 5 bytes, the terminator included.
  char *out = static_cast<char *>(qv::rt_alloc(length + 2));
  if (out) {
    std::memcpy(out, text, declaration);
    out[declaration] = '\n';
    std::memcpy(out + declaration + 1, text + declaration, length - declaration + 1);
  }
  // The text passed in is consumed even when the allocation failed, so the caller must go on with
  // the returned pointer alone.
  qv::rt_free(text);
  return out;
}

// Character maps, then the output encoding; NULL when a conversion ran out
// of memory (the text would otherwise go out unconverted).
char *convert_output(const XsltCompiledStylesheet *sheet, char *text) {
  // NULL from either step can mean that there was nothing to change, so only the failure count
  // tells a lack of memory apart. Maps run first so that their replacement text is encoded too.
  unsigned long failures = qv::failed_allocations();
  char *mapped = xslt_apply_output_charmaps(sheet, text);
  if (mapped) {
    qv::rt_free(text);
    text = mapped;
  }
  char *encoded = xslt_encode_output(sheet->encoding, text);
  if (encoded) {
    qv::rt_free(text);
    text = encoded;
  }
  if (qv::failed_allocations() != failures) {
    qv::rt_free(text);
    return nullptr;
  }
  return text;
}

}  // namespace

char *xslt_tree_result_text(XsltTransformState *state) {
  const XsltCompiledStylesheet *sheet = state->stylesheet;
  Assembly a{};
  a.sheet = sheet;
  a.document = state->result_document;
  a.root = a.document ? document_root_element(a.document) : nullptr;
  a.html = effective_html_method(sheet, a.root);
  const XsltNodeCell *pre_root = state->placement.pre_root_nodes;
  if (sheet->method_text) return xslt_text_method_output(a.document, pre_root);
  // An indent of -1 means the stylesheet left it open: html then gets 2 and xml gets 0. An
  // explicit 1 gives 2 for both, an explicit 0 gives 0.
  a.options.indent = sheet->indent == 1 || (sheet->indent == -1 && a.html) ? 2 : 0;
  a.options.declaration = a.html || sheet->omit_xml_declaration ? 0 : 1;
  a.options.encoding = sheet->encoding;
  if (!a.root) return rootless_text(a, pre_root);
  char *text = rooted_text(a, pre_root);
  if (!text) return nullptr;
  // This comes before the conversion because it looks for the declaration as plain "<?xml"
  // characters, which an encoded text need not have.
  text = break_after_declaration(text);
  return text ? convert_output(sheet, text) : nullptr;
}
