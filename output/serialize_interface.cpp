// The exported serialization entry points: documents and elements, with the
// basic options, the extension record (whole or as far as a given size
// reaches) and the HTML method.
#include "output/serializer_settings.h"

namespace {

SerializerSettings html_settings() {
  // The empty braces give every member its default or zero, so the method is the one setting
  // chosen here.
  SerializerSettings settings{};
  settings.method = kSerializeHtml;
  return settings;
}

}  // namespace

extern "C" {

QUORVEL_API char *quorvel_document_serialize(QuorvelDocument *doc, const QuorvelSerializeOptions *options) {
  // Null settings mean that no extension record was given; options is handed on as received, null
  // included.
  return quorvel_document_serialize_ex(doc, options, nullptr);
}

QUORVEL_API char *quorvel_document_serialize_ext(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                                 const QuorvelSerializeOptionsExt *ext) {
  // This sizeof is fixed when the library is built, so a non-null ext must be a full record of
  // that layout. A caller compiled with a shorter record needs the sized variant.
  const SerializerSettings settings = serializer_settings_from_ext(ext, sizeof(QuorvelSerializeOptionsExt));
  // The settings live in this frame, so the pointer is good only until the call returns.
  return quorvel_document_serialize_ex(doc, options, &settings);
}

QUORVEL_API char *quorvel_document_serialize_ext_sized(QuorvelDocument *doc, const QuorvelSerializeOptions *options,
                                                       const QuorvelSerializeOptionsExt *ext, size_t ext_size) {
  // The caller states how large its record is, so a shorter one is read only as far as it reaches.
  const SerializerSettings settings = serializer_settings_from_ext(ext, ext_size);
  return quorvel_document_serialize_ex(doc, options, &settings);
}

QUORVEL_API char *quorvel_document_serialize_html(QuorvelDocument *doc, const QuorvelSerializeOptions *options) {
  // With no ext parameter, this call cannot combine the HTML method with extension settings.
  const SerializerSettings settings = html_settings();
  return quorvel_document_serialize_ex(doc, options, &settings);
}

QUORVEL_API char *quorvel_element_serialize(QuorvelElement *element, const QuorvelSerializeOptions *options) {
  return quorvel_element_serialize_ex(element, options, nullptr);
}

QUORVEL_API char *quorvel_element_serialize_ext(QuorvelElement *element, const QuorvelSerializeOptions *options,
                                                const QuorvelSerializeOptionsExt *ext) {
  // As for documents, the library's own record size is assumed here.
  const SerializerSettings settings = serializer_settings_from_ext(ext, sizeof(QuorvelSerializeOptionsExt));
  return quorvel_element_serialize_ex(element, options, &settings);
}

QUORVEL_API char *quorvel_element_serialize_ext_sized(QuorvelElement *element,
                                                      const QuorvelSerializeOptions *options,
                                                      const QuorvelSerializeOptionsExt *ext, size_t ext_size) {
  // Here ext_size takes the place of that assumption.
  const SerializerSettings settings = serializer_settings_from_ext(ext, ext_size);
  return quorvel_element_serialize_ex(element, options, &settings);
}

// No indentation; the declaration when the document has one with a version.
QUORVEL_API char *quorvel_serialize_document(QuorvelDocument *doc) {
  // Equals quorvel_document_serialize with null options.
  return quorvel_document_serialize_ex(doc, nullptr, nullptr);
}

}  // extern "C"
