// Where an attribute or namespace node may go (XSLT 3.0 §5.7.1): only on
// an element, and before its children.
#include <cstdio>

#include "core/records/node.h"
#include "xslt/model/engine.h"

namespace {

struct LineText {
  char text[32] = "";
};

// " (line N)", or nothing when the line is not known.
LineText at_line(int line) {
  LineText out;
  if (line > 0) std::snprintf(out.text, sizeof out.text, " (line %d)", line);
  return out;
}

}  // namespace

bool xslt_at_document_level(const XsltTransformState *state, const QuorvelElement *parent) {
  return !parent || (state->in_document_copy && parent == state->document_copy_parent);
}

bool xslt_attribute_misplaced(XsltTransformState *state, QuorvelElement *parent, const char *what, int line) {
  bool strict = state->stylesheet && state->stylesheet->version >= 2;
  if (xslt_at_document_level(state, parent)) {
    if (strict && !state->failed)
      xslt_fail(state, "XTDE0420: %s: an attribute or namespace node is added to a document node%s", what,
                at_line(line).text);
    return true;
  }
  if (!quorvel_node_first_child(quorvel_element_as_node(parent))) return false;
  if (strict && !state->failed)
    xslt_fail(state, "XTDE0410: %s: an attribute or namespace node follows the element's children%s", what,
              at_line(line).text);
  return true;
}
