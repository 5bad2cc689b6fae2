// Template selection: the candidates of a node from the mode's name slot,
// generic list and key slots, each tested once per selection, and the
// winner by import depth, priority and declaration order.
//
// The once-per-selection marks live in the run state, one per template, so
// that applying a stylesheet never writes into it and several threads may
// apply the same compiled stylesheet at once.
#include <cmath>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "xslt/model/engine.h"
#include "xslt/run/global_values.h"
#include "xslt/run/template_select.h"
#include "xslt/compile/xslt_compile.h"

namespace {

constexpr char kKeySeparator = '\x1f';
constexpr size_t kMaxKeyLength = 216;

bool same_mode(const char *a, const char *b) {
  if (!a || !b) return a == b;
  return std::strcmp(a, b) == 0;
}

// Starts a new selection generation; when the counter wraps, every mark is
// cleared so that no stale mark equals the new generation.
void begin_marks(XsltTransformState *state) {
  size_t count = state->stylesheet->template_count;
  if (!state->selection_marks && count > 0) {
    state->selection_marks = static_cast<uint32_t *>(qv::rt_calloc(count, sizeof(uint32_t)));
    if (state->selection_marks) state->selection_mark_count = count;
  }
  if (++state->selection_generation == 0) {
    if (state->selection_marks) std::memset(state->selection_marks, 0, state->selection_mark_count * sizeof(uint32_t));
    state->selection_generation = 1;
  }
}

// True the first time a template is met in this selection. Without marks
// (no memory) a template may be tested twice, which changes nothing.
bool first_visit(XsltTransformState *state, const XsltTemplate *tmpl) {
  if (!state->selection_marks || tmpl->declaration_index >= state->selection_mark_count) return true;
  uint32_t &mark = state->selection_marks[tmpl->declaration_index];
  if (mark == state->selection_generation) return false;
  mark = state->selection_generation;
  return true;
}

bool simple_name_matches(const XsltTemplate *tmpl, QuorvelNode *node) {
  if (std::strcmp(tmpl->simple_name, "*") == 0) return true;
  if (!node) return false;
  QuorvelElement *element = quorvel_node_as_element(node);
  const char *name = quorvel_element_get_name(element);
  if (!name || std::strcmp(name, tmpl->simple_name) != 0) return false;
  const char *uri = quorvel_element_get_namespace_uri(element);
  return !uri || !*uri;
}

// Whether an alternative of a template ranks below the running one
// (xsl:next-match). Without a priority attribute each alternative of a
// union is a rule of its own: those of equal priority rank by their place
// in the union, the later above.
bool ranks_below(const XsltTemplate *tmpl, double priority, int alternative, const XsltSelectionSearch &search) {
  const XsltTemplate *running = search.below;
  if (tmpl->import_rank != running->import_rank) return tmpl->import_rank < running->import_rank;
  if (priority != search.below_priority) return priority < search.below_priority;
  if (tmpl == running) return !tmpl->one_rule && alternative < search.below_alternative;
  return tmpl->declaration_index < running->declaration_index;
}

// Whether an alternative at that priority may be chosen by the search.
bool eligible(const XsltTemplate *tmpl, double priority, int alternative, const XsltSelectionSearch &search) {
  return !search.below || ranks_below(tmpl, priority, alternative, search);
}

// Whether the template matches the node, with its priority for that node:
// the highest among its eligible alternatives that match (of equal ones
// the later, whose place goes to *alternative).
bool template_matches(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *node,
                      XsltSelectionSearch &search, double *priority, int *alternative) {
  bool element = !node || node->kind == QUORVEL_NODE_ELEMENT;
  *alternative = 0;
  if (element && tmpl->simple_name) {
    *priority = tmpl->simple_priority;
    return simple_name_matches(tmpl, node) && eligible(tmpl, *priority, 0, search);
  }
  if (!node) return false;
  bool matched = false;
  XsltNamespaceScope scope(state, tmpl->namespaces);
  QuorvelNode *saved_current = state->current_node;
  state->current_node = node;  // current() within the pattern
  int place = 0;
  for (const XsltMatchPattern *p = tmpl->patterns; p; p = p->next, ++place) {
    if (matched && p->priority < *priority) continue;
    if (!eligible(tmpl, p->priority, place, search)) continue;
    if (!xslt_pattern_matches_one(p, node, &search.document, state->source_document, tmpl->namespaces,
                                  xslt_eval_with_globals, state))
      continue;
    *priority = p->priority;
    *alternative = place;
    matched = true;
  }
  state->current_node = saved_current;
  return matched;
}

bool beats(const XsltTemplate *tmpl, double priority, const XsltSelectionSearch &search) {
  if (!search.best) return true;
  if (std::isnan(priority)) return false;
  if (tmpl->import_rank != search.best->import_rank) return tmpl->import_rank > search.best->import_rank;
  if (priority != search.best_priority) return priority > search.best_priority;
  return tmpl->declaration_index >= search.best->declaration_index;
}

void consider(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *node, XsltSelectionSearch &search) {
  if (tmpl->import_depth < search.minimum_import_depth) return;
  if (search.imports_only && (tmpl->import_rank < search.rank_floor || tmpl->import_rank >= search.rank_ceiling)) return;
  if (!first_visit(state, tmpl)) return;
  double priority = 0;
  int alternative = 0;
  if (!template_matches(state, tmpl, node, search, &priority, &alternative)) return;
  bool ties = search.best && tmpl != search.best && tmpl->import_rank == search.best->import_rank &&
              priority == search.best_priority;
  if (!beats(tmpl, priority, search)) {
    search.tied = search.tied || ties;
    return;
  }
  search.tied = ties;
  search.best = tmpl;
  search.best_priority = priority;
  search.best_alternative = alternative;
}

void consider_all(XsltTransformState *state, XsltTemplate *const *list, size_t count, QuorvelNode *node,
                  XsltSelectionSearch &search) {
  for (size_t i = 0; i < count; ++i) consider(state, list[i], node, search);
}

const XsltNameSlot *name_slot_of(const XsltModeIndex *mode, const char *name) {
  if (!mode->name_slots || !name) return nullptr;
  size_t size = mode->name_slot_count;
  size_t slot = xslt_hash_slot(xslt_name_hash(name), size);
  for (size_t probes = 0; probes < size; ++probes, slot = (slot + 1) & (size - 1)) {
    const XsltNameSlot &entry = mode->name_slots[slot];
    if (!entry.key) return nullptr;
    if (std::strcmp(entry.key, name) == 0) return &entry;
  }
  return nullptr;
}

// The on-multiple-match="fail" of a mode: the unnamed mode's, or a named
// mode's declaration.
bool fails_on_multiple(const XsltCompiledStylesheet *sheet, const char *mode) {
  if (!mode || !*mode) return sheet->fail_on_multiple != 0;
  for (const XsltModeSetting *setting = sheet->mode_settings; setting; setting = setting->next)
    if (std::strcmp(setting->name, mode) == 0) return setting->fail_on_multiple != 0;
  return false;
}

}  // namespace

const XsltModeIndex *xslt_find_mode(const XsltCompiledStylesheet *sheet, const char *mode) {
  if (!sheet || !sheet->modes) return nullptr;
  if (sheet->mode_slots) {
    const XsltModeIndex *index = xslt_hashed_mode(sheet, mode);
    // A mode no template names has the templates for all modes.
    return index ? index : sheet->all_modes;
  }
  const XsltModeIndex *all = nullptr;
  for (size_t i = 0; i < sheet->mode_count; ++i) {
    if (same_mode(sheet->modes[i].mode, mode)) return &sheet->modes[i];
    if (sheet->modes[i].mode && std::strcmp(sheet->modes[i].mode, "#all") == 0) all = &sheet->modes[i];
  }
  // A mode no template names has the templates for all modes.
  if (all) return all;
  return nullptr;
}

const XsltNameSlot *xslt_bucket_pred_key(const XsltModeIndex *mode, const char *element_name,
                                         const char *attribute_name, const char *attribute_value) {
  if (!mode || !mode->key_slots || !element_name || !attribute_name || !attribute_value) return nullptr;
  size_t e = std::strlen(element_name), a = std::strlen(attribute_name), v = std::strlen(attribute_value);
  size_t length = e + a + v + 2;
  if (length >= kMaxKeyLength) return nullptr;
  char key[kMaxKeyLength];
  std::memcpy(key, element_name, e);
  key[e] = kKeySeparator;
  std::memcpy(key + e + 1, attribute_name, a);
  key[e + 1 + a] = kKeySeparator;
  std::memcpy(key + e + a + 2, attribute_value, v);
  key[length] = '\0';
  size_t size = mode->key_slot_count;
  size_t slot = xslt_hash_slot(xslt_name_hash(key), size);
  for (size_t probes = 0; probes < size; ++probes, slot = (slot + 1) & (size - 1)) {
    const XsltNameSlot &entry = mode->key_slots[slot];
    if (!entry.key) return nullptr;
    if (std::strcmp(entry.key, key) == 0) return &entry;
  }
  return nullptr;
}

void xslt_matched_priority(XsltTransformState *state, const XsltTemplate *tmpl, QuorvelNode *node, double *priority,
                           int *alternative) {
  XsltSelectionSearch search{};
  *priority = 0;
  *alternative = 0;
  if (state && tmpl) template_matches(state, tmpl, node, search, priority, alternative);
}

double xslt_template_top_priority(const XsltTemplate *tmpl) {
  double top = 0;
  bool any = false;
  for (const XsltMatchPattern *p = tmpl->patterns; p; p = p->next) {
    if (!any || p->priority > top) top = p->priority;
    any = true;
  }
  return top;
}

void xslt_search_candidates(XsltTransformState *state, const XsltModeIndex *mode, QuorvelNode *node,
                            XsltSelectionSearch *search) {
  begin_marks(state);
  QuorvelElement *element = node && node->kind == QUORVEL_NODE_ELEMENT ? quorvel_node_as_element(node) : nullptr;
  const char *name = element ? quorvel_element_get_name(element) : nullptr;
  if (const XsltNameSlot *slot = element ? name_slot_of(mode, name) : nullptr)
    consider_all(state, slot->templates, slot->count, node, *search);
  consider_all(state, mode->generic, mode->generic_count, node, *search);
  if (!element || !mode->key_slots) return;
  size_t count = quorvel_element_attribute_count(element);
  for (size_t i = 0; i < count; ++i) {
    const XsltNameSlot *slot = xslt_bucket_pred_key(mode, name, quorvel_element_attribute_name_at(element, i),
                                                    quorvel_element_attribute_value_at(element, i));
    if (slot) consider_all(state, slot->templates, slot->count, node, *search);
  }
}

const XsltTemplate *xslt_select_template(XsltTransformState *state, QuorvelNode *node, const char *mode,
                                         int32_t minimum_import_depth) {
  if (!state || !state->stylesheet) return nullptr;
  const XsltModeIndex *index = xslt_find_mode(state->stylesheet, mode);
  if (!index) return nullptr;
  XsltSelectionSearch search{};
  search.minimum_import_depth = minimum_import_depth;
  xslt_search_candidates(state, index, node, &search);
  if (search.tied && fails_on_multiple(state->stylesheet, mode))
    xslt_fail(state, "XTDE0540: several template rules of the same precedence and priority match a node in mode %s "
                     "(on-multiple-match=\"fail\")",
              mode && *mode ? mode : "#unnamed");
  return search.best;
}

const XsltTemplate *xslt_select_imported_template(XsltTransformState *state, QuorvelNode *node, const char *mode,
                                                  const XsltTemplate *running) {
  if (!state || !state->stylesheet || !running) return nullptr;
  const XsltModeIndex *index = xslt_find_mode(state->stylesheet, mode);
  if (!index) return nullptr;
  XsltSelectionSearch search{};
  search.imports_only = true;
  search.rank_floor = running->import_floor;
  search.rank_ceiling = running->import_rank;
  xslt_search_candidates(state, index, node, &search);
  return search.best;
}
