// Import precedence by the import tree (XSLT 1.0 section 2.6.2): a module
// ranks above the modules it imports, and of two imports the later ranks
// above the earlier with everything it imports; an included module is part
// of its includer. Ranks are given in a post-order walk of the tree as each
// module's compile ends; declarations keep their module's node number until
// the compile is over and then take its rank.
#include "core/memory/alloc.h"
#include "xslt/compile/space_rules.h"
#include "xslt/compile/xslt_compile.h"

int32_t xslt_import_node_begin(XsltCompileContext *ctx) {
  auto count = static_cast<size_t>(ctx->import_node_count);
  auto *ranks = static_cast<int32_t *>(qv::rt_realloc(ctx->import_node_rank, (count + 1) * sizeof(int32_t)));
  if (ranks) ctx->import_node_rank = ranks;
  auto *floors = static_cast<int32_t *>(qv::rt_realloc(ctx->import_node_floor, (count + 1) * sizeof(int32_t)));
  if (floors) ctx->import_node_floor = floors;
  if (!ranks || !floors) {
    ctx->failed = 1;
    return -1;
  }
  ranks[count] = -1;  // open until its compile ends
  floors[count] = ctx->import_ranks_given;
  ctx->import_node = ctx->import_node_count++;
  return ctx->import_node;
}

void xslt_import_node_end(XsltCompileContext *ctx, int32_t node) {
  if (node >= 0 && node < ctx->import_node_count) ctx->import_node_rank[node] = ctx->import_ranks_given++;
}

bool xslt_import_node_ranks_below(const XsltCompileContext *ctx, int32_t earlier) {
  // A node whose compile has not ended imports, directly or through
  // others, every node begun since: they rank below it.
  return earlier != ctx->import_node && earlier >= 0 && earlier < ctx->import_node_count &&
         ctx->import_node_rank[earlier] < 0;
}

void xslt_settle_import_ranks(XsltCompileContext *ctx) {
  auto settle = [ctx](int32_t node, int32_t *rank, int32_t *floor) {
    bool known = node >= 0 && node < ctx->import_node_count;
    *rank = known && ctx->import_node_rank[node] >= 0 ? ctx->import_node_rank[node] : 0;
    if (floor) *floor = known ? ctx->import_node_floor[node] : 0;
  };
  for (XsltTemplate *t = ctx->stylesheet->templates; t; t = t->next) settle(t->import_rank, &t->import_rank, &t->import_floor);
  for (XsltFunction *f = ctx->stylesheet->functions; f; f = f->next)
    if (f->is_xsl) settle(f->import_rank, &f->import_rank, nullptr);
  for (XsltAttributeSet *s = ctx->stylesheet->attribute_sets; s; s = s->next) settle(s->import_rank, &s->import_rank, nullptr);
  for (XsltInstruction *g = ctx->stylesheet->globals; g; g = g->next) settle(g->import_rank, &g->import_rank, nullptr);
  for (size_t i = 0; i < ctx->stylesheet->character_map_count; ++i)
    settle(ctx->stylesheet->character_maps[i].import_rank, &ctx->stylesheet->character_maps[i].import_rank, nullptr);
  for (size_t i = 0; i < ctx->stylesheet->space_test_count; ++i)
    settle(ctx->stylesheet->space_tests[i].rank, &ctx->stylesheet->space_tests[i].rank, nullptr);
  qv::rt_free(ctx->import_node_rank);
  qv::rt_free(ctx->import_node_floor);
  ctx->import_node_rank = nullptr;
  ctx->import_node_floor = nullptr;
}
