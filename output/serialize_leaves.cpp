// Writers of the leaf kinds: text, CDATA sections, comments, processing
// instructions and entity references.
#include <cstring>

#include "core/tree/node_writers.h"
#include "output/serialize_write.h"
#include "output/text_mapping.h"

// Each writer casts the generic node to its own record kind and appends the markup to the output
// buffer. Text takes one of three paths: verbatim content goes out unescaped, content that the
// buffer maps goes through the mapping writer, and the rest is escaped straight into reserved
// room.
void serialize_text_internal(QuorvelNode *node, OutputBuffer *out) {
  auto *text = reinterpret_cast<QuorvelTextRecord *>(node);
  const std::string_view content = text_record_view(text);
  if (node->flags & kTextFlagVerbatim) {
    out_text(out, content);
    return;
  }
  if (out_maps_text(out, content)) {
    write_mapped_text(out, content, TextEscape::kText);
    return;
  }
  // Room is reserved for the worst case before escaping: 3 source bytes ask for 3 * 5 + 16 = 31.
  if (content.empty() || !out_room_escaped(out, content.size(), kTextEscapeFactor, 0)) return;
  out_commit(out, escape_text(out_end(out), content.data(), content.size()));
}

void serialize_cdata_internal(QuorvelNode *node, OutputBuffer *out) {
  const char *content = reinterpret_cast<QuorvelCdataRecord *>(node)->content;
  // Null content writes nothing at all, not even an empty section.
  if (content) write_cdata_section(out, content);
}

void serialize_comment_internal(QuorvelNode *node, OutputBuffer *out) {
  const char *content = reinterpret_cast<QuorvelCommentRecord *>(node)->content;
  if (!content) return;
  out_text(out, "<!--");
  out_cstr(out, content);
  out_text(out, "-->");
}

void serialize_pi_internal(QuorvelNode *node, OutputBuffer *out) {
  auto *pi = reinterpret_cast<QuorvelPiRecord *>(node);
  if (!pi->target) return;
  out_text(out, "<?");
  out_cstr(out, pi->target);
  // The separating space is written only when data follows, so a bare target gives "<?target?>".
  if (pi->data && pi->data[0]) {
    out_char(out, ' ');
    out_cstr(out, pi->data);
  }
  out_text(out, out->html ? ">" : "?>");
}

void serialize_entity_ref_internal(QuorvelNode *node, OutputBuffer *out) {
  out_char(out, '&');
  out_cstr(out, reinterpret_cast<QuorvelEntityRefRecord *>(node)->content);
  out_char(out, ';');
}
