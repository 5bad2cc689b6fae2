// The serialized result of a transform: the XML declaration, the document
// type line, the top-level nodes made before the root element, the root's
// document, the nodes placed after the root, and the final line feed of
// indented output; the html rules where they apply, the text method,
// character maps and the output encoding. Every piece is written into one
// output buffer; a buffer that could not grow, or a conversion that ran out
// of memory, gives NULL rather than a shortened or unconverted text.
#include <strings.h>

#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "functions/collation/unicode_normalization.h"
#include "output/output_buffer.h"
#include "output/serializer_settings.h"
#include "xslt/model/apply_internal.h"
#include "xslt/model/engine.h"
#include "xslt/output/indent_layout.h"
#include "xslt/output/result_serialize.h"

namespace {

char *nfc_uri_attribute(const char *value, size_t length) {
  return unicode_normalize(std::string_view(value, length), NormalForm::NFC);
}

template <NormalForm form>
char *normalized_text(const char *text, size_t length) {
  return unicode_normalize(std::string_view(text, length), form);
}

// The normalizer of the output's normalization-form; NULL for none.
TextNormalizer text_normalizer(const XsltCompiledStylesheet *sheet) {
  constexpr TextNormalizer kNormalizers[] = {nullptr, normalized_text<NormalForm::NFC>, normalized_text<NormalForm::NFD>,
                                             normalized_text<NormalForm::NFKC>, normalized_text<NormalForm::NFKD>};
  return sheet->normalization_form < 5 ? kNormalizers[sheet->normalization_form] : nullptr;
}

constexpr std::string_view kDeclaration = "<?xml version=\"1.0\"?>\n";

bool wants_declaration(const XsltCompiledStylesheet *sheet, int html = 0) {
  return !sheet->omit_xml_declaration && !sheet->method_text && !sheet->method_html && !html;
}

// The encoding the XML declaration names: the one asked for; from XSLT 2.0
// UTF-8 when none is (a 1.0 stylesheet's declaration names none, as
// xsltproc writes it).
const char *declared_encoding(const XsltCompiledStylesheet *sheet) {
  return sheet->encoding ? sheet->encoding : sheet->version >= 2 ? "UTF-8" : nullptr;
}

// Whether the XML declaration ends its own line: for a 1.0 stylesheet, as
// xsltproc writes it; from 2.0 the next markup follows at once, as
// Saxon-HE writes it (indented output is laid out on its own lines later).
bool declaration_ends_line(const XsltCompiledStylesheet *sheet) { return sheet->version < 2; }

// The XML declaration of a result written without the tree serializer. It
// ends its own line unless text comes next: a line feed there would become
// part of the result's text when the output is read again.
void append_declaration(OutputBuffer *out, const XsltCompiledStylesheet *sheet, bool text_follows) {
  text_follows = text_follows || !declaration_ends_line(sheet);
  const char *encoding = declared_encoding(sheet);
  if (!encoding) {
    buffer_append_len(out, kDeclaration.data(), kDeclaration.size() - (text_follows ? 1 : 0));
    return;
  }
  buffer_append(out, "<?xml version=\"1.0\" encoding=\"");
  buffer_append(out, encoding);
  buffer_append(out, text_follows ? "\"?>" : "\"?>\n");
}

// Whether a line break goes before the document type declaration of a 2.0
// stylesheet's xml or xhtml output, as Saxon-HE writes it: before one with
// identifiers (the short HTML5 one runs on), under the xhtml method only
// when unindented.
bool doctype_line_break(const XsltCompiledStylesheet *sheet, const char *doctype) {
  if (!doctype || !std::strchr(doctype, '\n')) return false;
  return !sheet->method_xhtml || sheet->indent != 1;
}

// Whether serialized content starts with text rather than markup.
bool starts_with_text(const char *data, size_t length) { return length && data[0] != '<'; }

// Indentation: asked for, or left open under the html rules.
int32_t indent_for(const XsltCompiledStylesheet *sheet, int html) {
  return sheet->indent == 1 || (sheet->indent == -1 && html) ? 2 : 0;
}

// Indented XML output of an XSLT 2.0 or later stylesheet: written without
// indentation, then laid out by xml_indent_layout.
bool wide_indent_layout(const XsltCompiledStylesheet *sheet, QuorvelElement *root) {
  return sheet->version >= 2 && sheet->indent == 1 && !sheet->method_text && !effective_html_method(sheet, root) &&
         !effective_xhtml_method(sheet, root);
}

// The text laid out by xml_indent_layout (the text is released here).
char *indent_laid_out(const XsltCompiledStylesheet *sheet, char *text) {
  if (!text) return nullptr;
  OutputBuffer *out = output_buffer_create();
  if (out) {
    const std::string_view written(text);
    buffer_reserve_hint(out, written.size() + written.size() / 2 + 64);
    xml_indent_layout(written, IndentSuppression{sheet->suppress_indentation, sheet->suppress_indentation_count}, out);
  }
  quorvel_free_string(text);
  return out ? output_buffer_take(out, nullptr) : nullptr;
}

// The direct text is handed over in its own block: the declaration, when
// one is written, goes in front of it, the text moved up by its length.
char *direct_text(XsltTransformState *state) {
  OutputBuffer *direct = state->direct_output;
  state->direct_output = nullptr;
  if (wants_declaration(state->stylesheet)) {
    OutputBuffer *declaration = output_buffer_create();
    if (!declaration) {
      output_buffer_destroy(direct);
      return nullptr;
    }
    append_declaration(declaration, state->stylesheet, starts_with_text(direct->data, direct->length));
    const size_t length = declaration->length;
    if (!declaration->error && buffer_ensure_capacity(direct, length + 1)) {
      std::memmove(direct->data + length, direct->data, direct->length + 1);
      std::memcpy(direct->data, declaration->data, length);
      direct->length += length;
    } else {
      direct->error = 1;
    }
    output_buffer_destroy(declaration);
  }
  return output_buffer_take(direct, nullptr);
}

// Appends a heap text and releases it; a NULL text marks the buffer failed.
void append_owned(OutputBuffer *out, char *text) {
  if (!text) {
    out->error = 1;
    return;
  }
  buffer_append_len(out, text, std::strlen(text));
  quorvel_free_string(text);
}

void append_pre_root(OutputBuffer *out, const XsltNodeCell *pre_root, int html,
                     const QuorvelSerializeOptions *options, const SerializerSettings *settings) {
  for (const XsltNodeCell *cell = pre_root; cell; cell = cell->next)
    append_owned(out, serialize_frag_node_text(cell->node, html, options, settings));
}

char *rootless_text(const XsltCompiledStylesheet *sheet, const XsltNodeCell *pre_root) {
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  int html = sheet->method_html ? 1 : 0;
  QuorvelSerializeOptions options{indent_for(sheet, html), 0, nullptr};
  char *first = pre_root ? serialize_frag_node_text(pre_root->node, html, &options, nullptr) : nullptr;
  // From XSLT 2.0 a result of nothing is the declaration alone, without a
  // line end (a 1.0 stylesheet's ends its line, as xsltproc writes it).
  const bool nothing_follows = !pre_root && sheet->version >= 2;
  if (wants_declaration(sheet))
    append_declaration(out, sheet, nothing_follows || (first && starts_with_text(first, std::strlen(first))));
  if (pre_root) {
    append_owned(out, first);
    append_pre_root(out, pre_root->next, html, &options, nullptr);
  }
  // The html method ends a document with a line break, also one that holds
  // no element (as libxml2's HTML writer and so xsltproc do).
  if (html && out->length) buffer_append_char(out, '\n');
  return output_buffer_take(out, nullptr);
}

// Takes the nodes placed after the root element out of the document's
// top-level list, so that the document serializes as its root alone; they
// stay chained to one another and are written after it in order.
QuorvelNode *detach_trailing(QuorvelDocument *doc, QuorvelElement *root) {
  QuorvelNode *trailing = quorvel_node_get_next_sibling(&root->header);
  if (trailing) quorvel_node_set_next_sibling(&root->header, nullptr);
  if (doc->first_top) doc->last_top = &root->header;
  return trailing;
}

char *rooted_text(const XsltCompiledStylesheet *sheet, const XsltNodeCell *pre_root, QuorvelDocument *doc,
                  QuorvelElement *root, uint64_t size_hint, const OutputCharacterMap *character_map) {
  int html = effective_html_method(sheet, root);
  // The html method writes no XML declaration, whatever standalone says.
  if (sheet->standalone >= 0 && !html) {
    quorvel_document_set_standalone(doc, sheet->standalone);
    if (!quorvel_document_version(doc)) quorvel_document_set_version(doc, "1.0");
  }
  const int xhtml = html ? 0 : effective_xhtml_method(sheet, root);
  if ((html || xhtml) && html5_output(sheet, xhtml) && !xslt_normalize_html5_prefixes(root)) return nullptr;
  const bool layout = wide_indent_layout(sheet, root);
  if (layout)
    xml_indent_drop_replaced_whitespace(root, IndentSuppression{sheet->suppress_indentation,
                                                                sheet->suppress_indentation_count});
  QuorvelSerializeOptions options{layout ? 0 : indent_for(sheet, html), wants_declaration(sheet, html) ? 1 : 0,
                                  declared_encoding(sheet)};
  SerializerSettings settings{};
  settings.cdata_elements = sheet->cdata_elements;
  settings.cdata_element_count = sheet->cdata_element_count;
  settings.method = html ? kSerializeHtml : 0;
  settings.whitespace_text_is_content = !html && options.indent != 0;
  // The xhtml method writes its own Content-Type meta element (value 2: the
  // xhtml rules without the serializer's fixed one). Under the xml method,
  // XHTML 1.0 document types switch on the rules with it in a 1.0
  // stylesheet, as XSLT 1.0 processors write them; from 2.0 on the xml
  // method writes the tree as it is (Serialization 3.1).
  const bool xhtml_by_doctype = sheet->version < 2 && xhtml_doctype(sheet->doctype_public, sheet->doctype_system);
  settings.xhtml = html ? 0 : xhtml ? 2 : xhtml_by_doctype;
  // XHTML written for HTML5 closes empty elements without the space that
  // HTML 4 user agents needed, as Saxon-HE writes it.
  settings.xhtml_tight_empty = xhtml && html5_output(sheet, xhtml);
  settings.size_hint = size_hint;
  // The html method escapes URI attributes in normalization form C.
  settings.keep_uri_attributes = sheet->keep_uri_attributes;
  settings.uri_attributes_by_element = 1;
  settings.normalize_uri_attribute = nfc_uri_attribute;
  settings.character_map = character_map;
  settings.normalize_text = text_normalizer(sheet);
  // The declaration is written on a line of its own, so the text comes
  // back ready and is handed on without a copy.
  settings.declaration_line = 1;
  unsigned long failures = qv::failed_allocations();
  // The xhtml method puts the meta element into an XHTML head only.
  const char *root_uri = quorvel_element_get_namespace_uri(root);
  // Under HTML5 an html element of no namespace counts as XHTML too.
  const bool xhtml_root = (root_uri && std::strcmp(root_uri, "http://www.w3.org/1999/xhtml") == 0) ||
                          (xhtml && html5_output(sheet, xhtml) && (!root_uri || !*root_uri));
  if ((html || (xhtml && xhtml_root)) && !sheet->exclude_content_type)
    inject_html_meta(doc, sheet->encoding ? sheet->encoding : "UTF-8", html_meta_media_type(sheet),
                     sheet->version >= 2);
  char *doctype = xslt_doctype_line(sheet, root, html, xhtml);
  if (qv::failed_allocations() != failures) {
    quorvel_free_string(doctype);
    return nullptr;
  }

  OutputBuffer *pre_text = output_buffer_create();
  if (!pre_text) {
    quorvel_free_string(doctype);
    return nullptr;
  }
  append_pre_root(pre_text, pre_root, html, &options, &settings);
  QuorvelNode *trailing = detach_trailing(doc, root);
  size_t body_length = 0;
  char *body = document_serialize_with_length(doc, &options, &settings, &body_length);
  if (!body || pre_text->error) {
    quorvel_free_string(body);
    quorvel_free_string(doctype);
    output_buffer_destroy(pre_text);
    return nullptr;
  }
  std::string_view rest(body, body_length);
  std::string_view declaration;
  if (rest.substr(0, 5) == "<?xml") {
    size_t end = rest.find("?>");
    end = end == std::string_view::npos ? rest.size() : end + 2;
    declaration = rest.substr(0, end);
    rest.remove_prefix(end);
    if (!rest.empty() && rest.front() == '\n') rest.remove_prefix(1);
  }
  // The common shape, the serialized document as it stands, is handed on
  // without a copy.
  bool as_is = !doctype && !pre_text->length && !trailing && !options.indent && !xhtml &&
               (declaration.empty() || rest.data() == declaration.data() + declaration.size() + 1);
  if (as_is) {
    output_buffer_destroy(pre_text);
    if (!declaration.empty() && !declaration_ends_line(sheet))
      std::memmove(body + declaration.size(), rest.data(), rest.size() + 1);
    return body;
  }
  OutputBuffer *out = output_buffer_create();
  if (!out) {
    quorvel_free_string(body);
    quorvel_free_string(doctype);
    output_buffer_destroy(pre_text);
    return nullptr;
  }
  buffer_reserve_hint(out, body_length + pre_text->length + 64);
  if (!declaration.empty()) {
    // The declaration ends its own line, unless text comes first; the xhtml
    // method runs it on into the document, as browsers' XHTML parsers and
    // the XSLT 3.0 suite expect of it.
    buffer_append_len(out, declaration.data(), declaration.size());
    // From 2.0 only the document type declaration starts a line of its own.
    const bool line_ends = declaration_ends_line(sheet) ? doctype || !starts_with_text(pre_text->data, pre_text->length)
                                                        : doctype && !pre_text->length;
    if ((!xhtml || doctype_line_break(sheet, doctype)) && line_ends) buffer_append_char(out, '\n');
  } else if (!html && !declaration_ends_line(sheet) && !pre_text->length && doctype_line_break(sheet, doctype)) {
    // From 2.0 a document type declaration with nothing before it still
    // starts with a line break, as Saxon-HE writes it.
    buffer_append_char(out, '\n');
  }
  // The document type declaration stands immediately before the root
  // element, after the comments and processing instructions that precede it
  // (XSLT 3.0 §26, Serialization 3.0 §5.1.7).
  buffer_append_len(out, pre_text->data, pre_text->length);
  if (doctype) {
    if (pre_text->length && pre_text->data[pre_text->length - 1] != '\n') buffer_append_char(out, '\n');
    buffer_append_len(out, doctype, std::strlen(doctype));
  }
  quorvel_free_string(doctype);
  output_buffer_destroy(pre_text);
  buffer_append_len(out, rest.data(), rest.size());
  quorvel_free_string(body);
  for (QuorvelNode *n = trailing; n; n = quorvel_node_get_next_sibling(n))
    append_owned(out, serialize_frag_node_text(n, html, &options, &settings));
  if (options.indent) buffer_append_char(out, '\n');
  return output_buffer_take(out, nullptr);
}

// The output encoding, on a finished text (released here). NULL when the
// conversion ran out of memory: the text would otherwise go out
// unconverted.
char *converted(const XsltCompiledStylesheet *sheet, char *text) {
  if (!text) return nullptr;
  unsigned long failures = qv::failed_allocations();
  char *encoded = xslt_encode_output(sheet->encoding, text,
                                     sheet->version >= 2 ? ReferenceForm::kHexadecimal : ReferenceForm::kDecimal);
  if (encoded) {
    quorvel_free_string(text);
    text = encoded;
  }
  if (qv::failed_allocations() != failures) {
    quorvel_free_string(text);
    return nullptr;
  }
  return text;
}

// The text behind a byte order mark when its encoding is one of the UTF
// family (the text itself is UTF-8 then); other encodings have none. The
// text is released here; NULL when memory runs out.
char *with_byte_order_mark(const char *encoding, char *text) {
  if (!text || (encoding && strncasecmp(encoding, "UTF", 3) != 0)) return text;
  OutputBuffer *out = output_buffer_create();
  if (out) {
    buffer_append_len(out, "\xEF\xBB\xBF", 3);
    buffer_append(out, text);
  }
  quorvel_free_string(text);
  return out ? output_buffer_take(out, nullptr) : nullptr;
}

}  // namespace

char *serialize_frag_node_text(QuorvelNode *node, int html, const QuorvelSerializeOptions *options,
                               const SerializerSettings *settings) {
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: {
      auto *element = reinterpret_cast<QuorvelElement *>(node);
      append_owned(out, settings ? quorvel_element_serialize_ex(element, options, settings)
                                 : quorvel_element_serialize(element, options));
      break;
    }
    case QUORVEL_NODE_TEXT:
      buffer_append(out, quorvel_text_node_get_content(node));
      break;
    case QUORVEL_NODE_CDATA:
      buffer_append(out, quorvel_cdata_node_get_content(node));
      break;
    case QUORVEL_NODE_COMMENT:
      buffer_append(out, "<!--");
      buffer_append(out, quorvel_comment_node_get_content(node));
      buffer_append(out, "-->");
      break;
    case QUORVEL_NODE_PI: {
      const char *data = quorvel_pi_node_get_data(node);
      buffer_append(out, "<?");
      buffer_append(out, quorvel_pi_node_get_target(node));
      if (data && *data) {
        buffer_append(out, " ");
        buffer_append(out, data);
      }
      buffer_append(out, html ? ">" : "?>");
      break;
    }
    default:
      break;
  }
  return output_buffer_take(out, nullptr);
}

char *xslt_serialize_result(const XsltCompiledStylesheet *sheet, const XsltNodeCell *pre_root, QuorvelDocument *doc,
                            uint64_t size_hint) {
  QuorvelElement *root = doc ? document_root_element(doc) : nullptr;
  const bool html = !sheet->method_text && (root ? effective_html_method(sheet, root) : sheet->method_html);
  const XsltOutputCharacterMap character_map(sheet, html);
  if (character_map.failed()) return nullptr;
  char *text = nullptr;
  if (sheet->method_text)
    text = converted(sheet, xslt_text_method_output(doc, pre_root, character_map.map(), text_normalizer(sheet)));
  else
    text = root ? rooted_text(sheet, pre_root, doc, root, size_hint, character_map.map()) : rootless_text(sheet, pre_root);
  if (!sheet->method_text && wide_indent_layout(sheet, root)) text = indent_laid_out(sheet, text);
  if (!sheet->method_text && root) text = converted(sheet, text);
  return sheet->byte_order_mark ? with_byte_order_mark(sheet->encoding, text) : text;
}

namespace {

// The principal result of an output method that serializes items (json,
// adaptive), through serialize() with the method and indentation of the
// output declarations. NULL (the run failed) when serialize() refuses the
// items or memory runs out.
char *serialized_items(XsltTransformState *state) {
  const XsltCompiledStylesheet *sheet = state->stylesheet;
  constexpr const char *kName = "quorvel-principal-result";
  const std::string_view method = sheet->method_name ? sheet->method_name : "json";
  OutputBuffer *expression = output_buffer_create();
  if (!expression) return nullptr;
  buffer_append(expression, "serialize($quorvel-principal-result, map{'method': '");
  buffer_append_len(expression, method.data(), method.size());
  buffer_append(expression, sheet->indent == 1 ? "', 'indent': true()})" : "'})");
  char *text = output_buffer_take(expression, nullptr);
  QuorvelXPathCompiled *compiled = text ? quorvel_xpath_compile(text) : nullptr;
  quorvel_free_string(text);
  if (!compiled) return nullptr;
  XsltVariableBinding *mark = state->variables;
  xslt_push_var(state, kName, state->principal_items);
  state->principal_items = nullptr;
  QuorvelXPathResult *value = xslt_eval(state, compiled, quorvel_document_get_node(state->source_document));
  quorvel_xpath_compiled_free(compiled);
  xslt_pop_vars_to(state, mark);
  char *serialized = value ? quorvel_xpath_result_string(value) : nullptr;
  xslt_release_value(value);
  if (!serialized) xslt_report_failure(state);
  return serialized;
}

}  // namespace

char *apply_string_ex(const QuorvelXslt *xslt, QuorvelDocument *source, const char *const *params, size_t count,
                      XsltSecondaryOutput *secondary, const XsltRunStart *start) {
  XsltTransformState *state = xslt_apply_run(xslt, source, params, count, secondary, start);
  if (!state) return nullptr;
  char *text = nullptr;
  if (state->items_result) {
    text = serialized_items(state);
  } else if (state->direct_mode) {
    text = direct_text(state);
  } else {
    QuorvelDocument *doc = xslt_take_result_document(state);
    // The source's length is a fair guess for the result's text, and
    // reserving it at once saves copying a growing buffer over and over.
    const XsltCompiledStylesheet *settings = state->principal_settings ? state->principal_settings : state->stylesheet;
    text = xslt_serialize_result(settings, state->placement.pre_root_nodes, doc, source ? source->source_length : 0);
    quorvel_document_free(doc);
  }
  xslt_exec_free(state);
  return text;
}
