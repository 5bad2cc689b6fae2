// Template selection internals shared by the selection call and
// xsl:next-match: the mode lookup and one search over the candidates.
#pragma once

#include <cstdint>

#include "xslt/model/transform_state.h"

// The mode record of that name (NULL asks for the unnamed mode), or NULL.
const XsltModeIndex *xslt_find_mode(const XsltCompiledStylesheet *sheet, const char *mode);

// The key slot of (element, attribute, value) in the mode's key table, or
// NULL when there is none.
const XsltNameSlot *xslt_bucket_pred_key(const XsltModeIndex *mode, const char *element_name,
                                         const char *attribute_name, const char *attribute_value);

// The highest priority among a template's alternatives.
double xslt_template_top_priority(const XsltTemplate *tmpl);
// The highest priority among the template's alternatives that match the
// node and the place of that alternative (0 and 0 when none does).
void xslt_matched_priority(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *node, double *priority,
                           int *alternative);

// One search: the best matching candidate by import depth, priority and
// declaration order. With `below` set only the alternatives ranking below
// it at `below_priority` are eligible (its own lower ones among them).
struct XsltSelectionSearch {
  int32_t minimum_import_depth;
  // xsl:apply-imports: only templates whose import rank lies in
  // [rank_floor, rank_ceiling) are eligible.
  bool imports_only;
  int32_t rank_floor;
  int32_t rank_ceiling;
  const XsltTemplate *below;
  double below_priority;
  int below_alternative;
  const XsltTemplate *best;
  double best_priority;
  int best_alternative;
  // Another template of the best's import rank and priority matched too.
  bool tied;
  QuorvelDocument *document;  // the node's own document, found by the first pattern test that needs it
};

void xslt_search_candidates(XsltTransformState *state, const XsltModeIndex *mode, QuorvelNode *node,
                            XsltSelectionSearch *search);
