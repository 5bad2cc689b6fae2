// The full settings of a serialization call and the library-internal entry
// points that take them. The public option records fill a zeroed
// SerializerSettings; the XSLT output declarations fill one directly, which
// is the only way to switch the XHTML rules on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/text_mapping.h"
#include "quorvel.h"

struct OutputBuffer;

// Documents: -1 XML, 1 HTML, anything else the document's own method.
// Elements: 0 XML, anything else HTML.
enum SerializeMethod : int32_t {
  kSerializeXml = QUORVEL_SERIALIZE_XML,
  kSerializeDefault = QUORVEL_SERIALIZE_DOCUMENT_DEFAULT,
  kSerializeHtml = QUORVEL_SERIALIZE_HTML,
};

// Rewrites a URI attribute's value before the HTML method %-escapes it
// (XSLT output asks for Unicode normalization form C there). Returns a
// NUL-terminated string of the runtime allocation layer (qv::rt_free), or
// NULL to keep the value as it is.
using UriAttributeNormalizer = char *(*)(const char *value, size_t length);

struct SerializerSettings {
  const char *const *cdata_elements;  // names of CDATA-section elements
  uint64_t cdata_element_count;
  int32_t method;                     // SerializeMethod
  int32_t collapse_newlines;
  int32_t expand_empty;
  int32_t whitespace_text_is_content;
  int32_t xhtml;                      // 1 XHTML rules, 2 the same without adding a meta element
  int32_t xhtml_tight_empty;          // XHTML: empty elements end "/>" (as for HTML5), not " />"
  const char *indent_string;
  int32_t indent_html;
  uint64_t size_hint;                 // expected length of the text, 0 when unknown
  int32_t declaration_line;           // the declaration ends its line even unindented
  int32_t keep_uri_attributes;        // HTML: URI attributes written as they are, not %-escaped
  // Serialization 3.0 §7.3: the URI attributes of HTML 4.01 by element
  // (html method, and XHTML elements under the xhtml method), a space kept;
  // 0: href, src and name on any element under the html method, a space
  // escaped too.
  int32_t uri_attributes_by_element;
  UriAttributeNormalizer normalize_uri_attribute;  // applied before %-escaping; NULL: none
  const OutputCharacterMap *character_map;  // text and attribute values; NULL: none
  TextNormalizer normalize_text;            // text and attribute values; NULL: none
};

// Settings from the extension record, reading only the fields that
// `size` bytes cover (all of them for a size of sizeof the record).
SerializerSettings serializer_settings_from_ext(const QuorvelSerializeOptionsExt *ext, size_t size);

// Copies the settings onto the buffer: every flag as 0 or 1, the CDATA
// names, the indent string, the encoding label (the options' or "UTF-8").
// The method is left to the caller, whose rule differs for documents and
// elements.
void serializer_apply_settings(OutputBuffer *buffer, const SerializerSettings &settings,
                               const QuorvelSerializeOptions *options);

// A new buffer with the indentation of the options; NULL without memory.
OutputBuffer *serializer_buffer_create(const QuorvelSerializeOptions *options);

// The document's text, or NULL (NULL document, nothing to write, no
// memory). Settings may be NULL: the document's own method, no encoding.
char *quorvel_document_serialize_ex(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                    const SerializerSettings *settings);
// The subtree's text without XML declaration, or NULL.
char *quorvel_element_serialize_ex(QuorvelElement *element, const QuorvelSerializeOptions *options,
                                   const SerializerSettings *settings);

// The same, handing the text's length out as well (0 with NULL).
char *document_serialize_with_length(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                     const SerializerSettings *settings, size_t *length);
// The same in the encoding the options name for XML output: ISO-8859-1,
// windows-1252 or US-ASCII as bytes of that encoding (characters it lacks
// as character references); any other encoding as UTF-8 labelled UTF-8.
char *document_serialize_encoded(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                 const SerializerSettings *settings, size_t *length);
char *element_serialize_with_length(QuorvelElement *element, const QuorvelSerializeOptions *options,
                                    const SerializerSettings *settings, size_t *length);
