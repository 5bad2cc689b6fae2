// Filling the output buffer's settings from the option records.
#include <cstddef>
#include <cstring>

#include "core/memory/alloc.h"
#include "output/output_buffer.h"
#include "output/serializer_settings.h"

// The public records keep their layout: callers of other languages fill
// them by offset.
static_assert(sizeof(QuorvelSerializeOptions) == 16);
static_assert(offsetof(QuorvelSerializeOptions, indent) == 0);
static_assert(offsetof(QuorvelSerializeOptions, declaration) == 4);
static_assert(offsetof(QuorvelSerializeOptions, encoding) == 8);
static_assert(sizeof(QuorvelSerializeOptionsExt) == 32);
static_assert(offsetof(QuorvelSerializeOptionsExt, collapse_newlines) == 0);
static_assert(offsetof(QuorvelSerializeOptionsExt, indent_string) == 8);
static_assert(offsetof(QuorvelSerializeOptionsExt, expand_empty) == 16);
static_assert(offsetof(QuorvelSerializeOptionsExt, method) == 20);
static_assert(offsetof(QuorvelSerializeOptionsExt, indent_html) == 24);

namespace {

// True when `size` bytes of the record reach the end of the field.
template <typename Field>
bool covers(size_t size, size_t offset) {
  // With a size of 20, expand_empty at offset 16 is covered (16 + 4 = 20), but method at offset 20
  // is not, as it needs 24.
  return size >= offset + sizeof(Field);
}

}  // namespace

SerializerSettings serializer_settings_from_ext(const QuorvelSerializeOptionsExt *ext, size_t size) {
  // Everything starts at zero. Settings the public record has no field for, such as xhtml or
  // cdata_elements, stay that way, and a NULL record yields zeros throughout.
  SerializerSettings settings{};
  if (!ext) return settings;
  using Ext = QuorvelSerializeOptionsExt;
  // Each field is guarded on its own, so a caller that passes a smaller size never has memory
  // beyond its record read; the skipped fields keep their zero.
  if (covers<int32_t>(size, offsetof(Ext, collapse_newlines))) settings.collapse_newlines = ext->collapse_newlines;
  if (covers<const char *>(size, offsetof(Ext, indent_string))) settings.indent_string = ext->indent_string;
  if (covers<int32_t>(size, offsetof(Ext, expand_empty))) settings.expand_empty = ext->expand_empty;
  if (covers<int32_t>(size, offsetof(Ext, method))) settings.method = ext->method;
  if (covers<int32_t>(size, offsetof(Ext, indent_html))) settings.indent_html = ext->indent_html;
  return settings;
}

// Besides the method, size_hint and declaration_line are not transferred either, so a caller that
// needs them must read them from the settings.
void serializer_apply_settings(OutputBuffer *buffer, const SerializerSettings &settings,
                               const QuorvelSerializeOptions *options) {
  buffer->cdata_elements = settings.cdata_elements;
  // The count is forced to 0 when there are no names, so that a loop over the count cannot index a
  // null array.
  buffer->cdata_element_count = settings.cdata_elements ? settings.cdata_element_count : 0;
  buffer->collapse_newlines = settings.collapse_newlines != 0;
  buffer->expand_empty = settings.expand_empty != 0;
  buffer->whitespace_text_is_content = settings.whitespace_text_is_content != 0;
  // Three states survive here, unlike the plain flags around it: 2 is kept, 0 stays 0, and any
  // other value becomes 1.
  buffer->xhtml = settings.xhtml == 2 ? 2 : settings.xhtml != 0;
  buffer->xhtml_tight_empty = settings.xhtml_tight_empty != 0;
  buffer->indent_html = settings.indent_html != 0;
  buffer->indent_string = settings.indent_string;
  buffer->keep_uri_attributes = settings.keep_uri_attributes != 0;
  buffer->uri_attributes_by_element = settings.uri_attributes_by_element != 0;
  buffer->normalize_uri_attribute = settings.normalize_uri_attribute;
  // Held by pointer, so the map and its mappings must outlive the writing.
  buffer->character_map = settings.character_map;
  buffer->normalize_text = settings.normalize_text;
  buffer->encoding = options && options->encoding ? options->encoding : "UTF-8";
}

// Only the indentation is taken from the options here; the encoding label and the other settings
// arrive with serializer_apply_settings(). Without options the width stays as
// output_buffer_create() left it.
OutputBuffer *serializer_buffer_create(const QuorvelSerializeOptions *options) {
  OutputBuffer *buffer = output_buffer_create();
  if (buffer && options) buffer->indent_width = options->indent;
  return buffer;
}
