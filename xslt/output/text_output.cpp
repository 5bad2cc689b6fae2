// Text written by instructions and the built-in text rule. Direct output
// escapes as it writes. In tree mode top-level text of the xml and html
// methods is held escaped (it is written as it stands later), while text
// inside an element, captured text and text of the text method stay
// unescaped, so nothing is ever escaped twice.
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/leaf.h"
#include "core/records/node_records.h"
#include "xslt/model/engine.h"

namespace {

// A heap copy with "&", "<" and ">" escaped; NULL when memory runs out.
char *escaped_copy(const char *text, size_t length, size_t *out_length) {
  size_t size = length;
  for (size_t i = 0; i < length; ++i) {
    if (text[i] == '&') size += 4;
    else if (text[i] == '<' || text[i] == '>') size += 3;
  }
  auto *copy = static_cast<char *>(qv::rt_alloc(size + 1));
  if (!copy) return nullptr;
  char *w = copy;
  for (size_t i = 0; i < length; ++i) {
    const char *entity = text[i] == '&' ? "&amp;" : text[i] == '<' ? "&lt;" : text[i] == '>' ? "&gt;" : nullptr;
    if (!entity) {
      *w++ = text[i];
      continue;
    }
    size_t n = std::strlen(entity);
    std::memcpy(w, entity, n);
    w += n;
  }
  *w = '\0';
  *out_length = size;
  return copy;
}

bool needs_escape(const char *text, size_t length) {
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '&' || text[i] == '<' || text[i] == '>') return true;
  return false;
}

}  // namespace

void xslt_write_text_to(XsltTransformState *state, QuorvelElement *parent, const char *text, size_t length,
                        bool disable_escaping) {
  if (!state || !text) return;
  if (state->direct_mode && !state->capturing) {
    out_append_text_len(state, nullptr, text, length);
    return;
  }
  if (!parent) {
    const XsltCompiledStylesheet *settings = state->secondary_settings ? state->secondary_settings : state->stylesheet;
    // Text with escaping disabled at the top level of a result tree
    // fragment keeps the mark, so that a copy of the fragment writes it
    // unescaped as well.
    if (disable_escaping && state->capturing == kXsltCaptureNodes) {
      if (length == 0 || !state->result_document) return;
      if (QuorvelTextRecord *node = xslt_result_text(state, text, length)) {
        node->header.flags |= kTextFlagVerbatim;
        xslt_append_fragment_node(state, &node->header);
      }
      return;
    }
    if (disable_escaping || state->capturing || settings->method_text || !needs_escape(text, length)) {
      out_append_text_len(state, nullptr, text, length);
      return;
    }
    size_t escaped_length = 0;
    char *escaped = escaped_copy(text, length, &escaped_length);
    if (!escaped) {
      xslt_fail(state, "out of memory while writing text");
      return;
    }
    out_append_text_len(state, nullptr, escaped, escaped_length);
    qv::rt_free(escaped);
    return;
  }
  if (!disable_escaping) {
    out_append_text_len(state, parent, text, length);
    return;
  }
  if (length == 0 || !state->result_document) return;
  QuorvelTextRecord *node = xslt_result_text(state, text, length);
  if (!node) return;
  node->header.flags |= kTextFlagVerbatim;
  out_append_child(state, parent, &node->header);
}

void xslt_write_text(XsltTransformState *state, const char *text, size_t length, bool disable_escaping) {
  if (!state) return;
  // A text node, zero-length too, stands between two atomic values: they
  // are no longer adjacent (XSLT 3.0 §5.7.2).
  state->atomic_mark = XsltAtomicMark{};
  xslt_write_text_to(state, state->output_parent, text, length, disable_escaping);
}

void xslt_copy_text_node(XsltTransformState *state, QuorvelElement *parent, QuorvelNode *node) {
  // A text record knows its length; a CDATA section's is counted.
  std::string_view text;
  if (node->kind == QUORVEL_NODE_TEXT) {
    text = text_record_view(reinterpret_cast<const QuorvelTextRecord *>(node));
  } else if (const char *content = quorvel_text_node_get_content(node)) {
    text = content;
  }
  // XSLT 1.0 processors (xsltproc among them) keep escaping disabled in a
  // copy of a result tree fragment; from 2.0 on, text in a temporary tree
  // carries no such mark, so its copy is escaped.
  bool verbatim = (node->flags & kTextFlagVerbatim) != 0 && state->stylesheet && state->stylesheet->version < 2;
  if (!text.empty()) xslt_write_text_to(state, parent, text.data(), text.size(), verbatim);
}
