// The document layout: byte-order mark, XML declaration, document type,
// the top-level nodes around the root element, and the root itself.
#include <cstring>

#include "core/records/document.h"
#include "core/records/element.h"
#include "core/tree/node_writers.h"
#include "core/memory/alloc.h"
#include "output/output_encoding.h"
#include "output/serialize_write.h"
#include "output/serializer_settings.h"

namespace {

bool is_utf8_label(const char *label) {
  return strcasecmp(label, "UTF-8") == 0 || strcasecmp(label, "UTF8") == 0;
}

// The label for the declaration: the caller's, else the document's. The
// output is always UTF-8, so a document label naming another encoding (the
// encoding of the parsed input) would make the text unreadable; "UTF-8"
// stands in for it.
const char *declared_encoding(const QuorvelDocument *doc, const QuorvelSerializeOptions *options) {
  if (options && options->encoding) return options->encoding;
  if (!doc->encoding) return nullptr;
  return is_utf8_label(doc->encoding) ? doc->encoding : "UTF-8";
}

void write_declaration(OutputBuffer *out, const char *version, const char *encoding, int32_t standalone) {
  out_text(out, "<?xml version=\"");
  out_cstr(out, version);
  out_char(out, '"');
  if (encoding) {
    out_text(out, " encoding=\"");
    out_cstr(out, encoding);
    out_char(out, '"');
  }
  if (standalone >= 0) out_text(out, standalone ? " standalone=\"yes\"" : " standalone=\"no\"");
  out_text(out, "?>");
}

// Comments and processing instructions, and (when `with_text`) text nodes
// unescaped; a line break after comments and instructions when indenting.
void write_top_level_leaf(OutputBuffer *out, QuorvelNode *node, bool with_text) {
  switch (node->kind) {
    case QUORVEL_NODE_TEXT: {
      // Indented output supplies its own line breaks: white space between
      // top-level nodes would only add blank lines on every round.
      const std::string_view text = text_record_view(reinterpret_cast<QuorvelTextRecord *>(node));
      if (with_text && !(out->indent_width > 0 && is_blank(text))) out_text(out, text);
      return;
    }
    case QUORVEL_NODE_COMMENT:
    case QUORVEL_NODE_PI:
      // The comment writer leaves out a comment without text; at the top
      // level it is still written, empty.
      if (node->kind == QUORVEL_NODE_COMMENT && !reinterpret_cast<QuorvelCommentRecord *>(node)->content)
        out_text(out, "<!---->");
      else
        node_vtable(node->kind)->serialize(node, out);
      if (with_text) out_newline(out);
      return;
    default:
      return;
  }
}

// A document without root element: its declaration (when it had one and
// the options allow), then its comments and instructions, nothing else.
void write_rootless(OutputBuffer *out, QuorvelDocument *doc, const QuorvelSerializeOptions *options) {
  if (doc->declaration_present && (!options || options->declaration)) {
    const char *encoding = declared_encoding(doc, options);
    write_declaration(out, doc->version ? doc->version : "1.0", encoding ? encoding : "UTF-8",
                      doc->standalone < 0 ? -1 : doc->standalone > 0);
  }
  for (QuorvelNode *n = doc->first_top; n; n = next_sibling_of(n)) write_top_level_leaf(out, n, false);
}

void write_with_root(OutputBuffer *out, QuorvelDocument *doc, QuorvelElement *root,
                     const QuorvelSerializeOptions *options, bool declaration_line) {
  if (doc->byte_order_mark) out_text(out, "\xEF\xBB\xBF");
  const bool forced = options && options->declaration;
  if (forced || (doc->declaration_present && doc->version)) {
    int32_t standalone = doc->standalone < 0 ? -1 : doc->standalone != 0;
    if (forced && !doc->version) standalone = -1;
    write_declaration(out, doc->version ? doc->version : "1.0", declared_encoding(doc, options), standalone);
    if (declaration_line && out->indent_width <= 0)
      out_char(out, '\n');
    else
      out_newline(out);
  }
  if (doc->doctype) {
    serialize_doctype_internal(&doc->doctype->header, out);
    out_newline(out);
  }
  bool root_written = false;
  for (QuorvelNode *n = doc->first_top; n; n = next_sibling_of(n)) {
    if (n->kind == QUORVEL_NODE_ELEMENT) {
      if (n != &root->header || root_written) continue;
      serialize_element_internal(root, out, true);
      root_written = true;
    } else {
      write_top_level_leaf(out, n, true);
    }
  }
  if (!root_written) serialize_element_internal(root, out, true);
}

}  // namespace

char *document_serialize_with_length(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                     const SerializerSettings *settings, size_t *length) {
  if (length) *length = 0;
  if (!doc) return nullptr;
  QuorvelElement *root = document_root_element(doc);
  if (!root && !doc->first_top) return nullptr;
  OutputBuffer *out = serializer_buffer_create(options);
  if (!out) return nullptr;
  if (!root) {
    write_rootless(out, doc, options);
  } else {
    // A parsed document's text comes back at about its source length; a
    // built one's at the length its maker expects.
    uint64_t expected = doc->source_length;
    if (settings && settings->size_hint > expected) expected = settings->size_hint;
    buffer_reserve_hint(out, expected + expected / 8 + 256);
    out->html = doc->html != 0;
    if (settings) {
      serializer_apply_settings(out, *settings, options);
      if (settings->method == kSerializeXml) out->html = 0;
      if (settings->method == kSerializeHtml) out->html = 1;
    }
    write_with_root(out, doc, root, options, settings && settings->declaration_line);
  }
  return output_buffer_take(out, length);
}

char *document_serialize_encoded(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                 const SerializerSettings *settings, size_t *length) {
  if (!doc || !options || !options->encoding || is_utf8_label(options->encoding))
    return document_serialize_with_length(doc, options, settings, length);
  const bool own_method = !settings || (settings->method != kSerializeXml && settings->method != kSerializeHtml);
  const bool html = own_method ? doc->html != 0 : settings->method == kSerializeHtml;
  if (html) return document_serialize_with_length(doc, options, settings, length);
  qv::EncodingKind kind = qv::EncodingKind::kUnknown;
  if (qv::is_single_byte_output(options->encoding, &kind)) {
    size_t utf8_length = 0;
    char *text = document_serialize_with_length(doc, options, settings, &utf8_length);
    if (!text) return nullptr;
    size_t encoded_length = 0;
    char *encoded = qv::encode_single_byte_output(text, utf8_length, kind, &encoded_length);
    qv::rt_free(text);
    if (encoded) {
      if (length) *length = encoded_length;
      return encoded;
    }
  }
  // An encoding the serializer cannot write (or not for this document's
  // names and comments): the text stays UTF-8 and says so.
  QuorvelSerializeOptions utf8 = *options;
  utf8.encoding = "UTF-8";
  return document_serialize_with_length(doc, &utf8, settings, length);
}

char *quorvel_document_serialize_ex(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                    const SerializerSettings *settings) {
  return document_serialize_encoded(doc, options, settings, nullptr);
}

char *element_serialize_with_length(QuorvelElement *element, const QuorvelSerializeOptions *options,
                                    const SerializerSettings *settings, size_t *length) {
  if (length) *length = 0;
  if (!element || element->header.kind != QUORVEL_NODE_ELEMENT) return nullptr;
  OutputBuffer *out = serializer_buffer_create(options);
  if (!out) return nullptr;
  if (settings) {
    serializer_apply_settings(out, *settings, options);
    out->html = settings->method != 0;
  }
  serialize_element_internal(element, out, true);
  return output_buffer_take(out, length);
}

char *quorvel_element_serialize_ex(QuorvelElement *element, const QuorvelSerializeOptions *options,
                                   const SerializerSettings *settings) {
  return element_serialize_with_length(element, options, settings, nullptr);
}
