// Static checks of attribute-set names: every name a use-attribute-sets
// lists is declared (XTSE0710), and no set uses itself, directly or
// through other sets (XTSE0720).
#include <cstring>

#include "core/memory/alloc.h"
#include "core/records/element.h"
#include "core/errors/last_error.h"
#include "xslt/compile/xslt_compile.h"

namespace {

bool declared(const XsltCompiledStylesheet *sheet, const char *name, const char *uri) {
  for (const XsltAttributeSet *set = sheet->attribute_sets; set; set = set->next)
    if (xslt_attribute_set_name_matches(set, name, uri)) return true;
  return false;
}

bool fail_undeclared(const char *module_uri, long line, const char *name) {
  char place[512];
  xslt_error_place(module_uri, line, place);
  qv::set_last_error_message("XTSE0710: %suse-attribute-sets names \"%s\", which no xsl:attribute-set declares", place,
                             name);
  return false;
}

// The sets in an array, so that the walk below can mark each by index.
struct SetTable {
  const XsltAttributeSet **sets = nullptr;
  size_t count = 0;
  SetTable() = default;
  ~SetTable() { qv::rt_free(sets); }
  SetTable(const SetTable &) = delete;
  SetTable &operator=(const SetTable &) = delete;
};

// A step of the walk: the set and the next of its used names to follow.
struct Step {
  size_t set;
  size_t used;
  size_t match;  // the next declaration of that name to look at
};

// Walks the graph of set uses depth first with an explicit stack; a set
// met again while it is on the stack closes a cycle.
bool find_cycle(const SetTable &table, const char **cycle_name) {
  auto *state = static_cast<uint8_t *>(qv::rt_calloc(table.count ? table.count : 1, 1));  // 0 new, 1 open, 2 done
  auto *stack = static_cast<Step *>(qv::rt_alloc((table.count ? table.count : 1) * sizeof(Step)));
  bool found = false;
  if (!state || !stack) {
    qv::rt_free(state);
    qv::rt_free(stack);
    return false;
  }
  for (size_t start = 0; start < table.count && !found; ++start) {
    if (state[start]) continue;
    size_t depth = 0;
    stack[depth++] = Step{start, 0, 0};
    state[start] = 1;
    while (depth && !found) {
      Step &top = stack[depth - 1];
      const XsltAttributeSet *set = table.sets[top.set];
      if (top.used >= set->used_set_count) {
        state[top.set] = 2;
        --depth;
        continue;
      }
      const char *name = set->used_set_names[top.used];
      const char *uri = set->used_set_uris ? set->used_set_uris[top.used] : nullptr;
      if (!name || top.match >= table.count) {
        ++top.used;
        top.match = 0;
        continue;
      }
      size_t next = top.match++;
      if (!xslt_attribute_set_name_matches(table.sets[next], name, uri)) continue;
      if (state[next] == 1) {
        *cycle_name = name;
        found = true;
      } else if (state[next] == 0) {
        state[next] = 1;
        stack[depth++] = Step{next, 0, 0};
      }
    }
  }
  qv::rt_free(state);
  qv::rt_free(stack);
  return found;
}

}  // namespace

bool xslt_note_set_uses(XsltCompileContext *ctx, QuorvelElement *element, const XsltInstruction *instruction) {
  auto *use = static_cast<XsltPendingSetUse *>(qv::rt_calloc(1, sizeof(XsltPendingSetUse)));
  if (!use) return false;
  *use = XsltPendingSetUse{instruction, quorvel_node_line(quorvel_element_as_node(element)),
                           ctx->module ? ctx->module->uri : nullptr, ctx->pending_set_uses};
  ctx->pending_set_uses = use;
  return true;
}

void xslt_free_pending_set_uses(XsltCompileContext *ctx) {
  while (XsltPendingSetUse *use = ctx->pending_set_uses) {
    ctx->pending_set_uses = use->next;
    qv::rt_free(use);
  }
}

bool xslt_check_attribute_sets(XsltCompileContext *ctx, const XsltCompiledStylesheet *sheet) {
  for (const XsltPendingSetUse *use = ctx->pending_set_uses; use; use = use->next) {
    const XsltInstruction *in = use->instruction;
    for (size_t i = 0; i < in->attribute_set_count; ++i) {
      const char *name = in->attribute_set_names[i];
      if (name && !declared(sheet, name, in->attribute_set_uris ? in->attribute_set_uris[i] : nullptr))
        return fail_undeclared(use->module_uri, use->line, name);
    }
  }
  SetTable table;
  for (const XsltAttributeSet *set = sheet->attribute_sets; set; set = set->next) {
    ++table.count;
    for (size_t i = 0; i < set->used_set_count; ++i) {
      const char *name = set->used_set_names[i];
      if (name && !declared(sheet, name, set->used_set_uris ? set->used_set_uris[i] : nullptr))
        return fail_undeclared(nullptr, 0, name);
    }
  }
  if (!table.count) return true;
  table.sets = static_cast<const XsltAttributeSet **>(qv::rt_alloc(table.count * sizeof(XsltAttributeSet *)));
  if (!table.sets) {
    qv::set_last_error_message("out of memory checking the attribute sets");
    return false;
  }
  size_t n = 0;
  for (const XsltAttributeSet *set = sheet->attribute_sets; set; set = set->next) table.sets[n++] = set;
  const char *cycle_name = nullptr;
  if (find_cycle(table, &cycle_name)) {
    qv::set_last_error_message("XTSE0720: the attribute set \"%s\" uses itself, directly or through other sets",
                               cycle_name);
    return false;
  }
  return true;
}
