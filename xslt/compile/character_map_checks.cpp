// Static rules of character maps: names declared twice in one module
// (XTSE1580), names used but declared nowhere (XTSE1590), and maps that use
// themselves, directly or through others (XTSE1600).
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xslt/compile/xslt_compile.h"

namespace {

// The map of that name declared last (the one of highest precedence);
// -1 when there is none.
long find_map(const XsltCompiledStylesheet *sheet, const char *name) {
  for (size_t m = sheet->character_map_count; m-- > 0;)
    if (sheet->character_maps[m].name && std::strcmp(sheet->character_maps[m].name, name) == 0) return static_cast<long>(m);
  return -1;
}

bool fail(const char *code, int line, const char *detail, const char *name) {
  if (line > 0) qv::set_last_error_message("%s: line %d: xsl:character-map: %s %s", code, line, detail, name);
  else qv::set_last_error_message("%s: xsl:output: %s %s", code, detail, name);
  return false;
}

bool names_resolve(const XsltCompiledStylesheet *sheet) {
  for (size_t u = 0; u < sheet->use_character_map_count; ++u)
    if (find_map(sheet, sheet->use_character_maps[u]) < 0)
      return fail("XTSE1590", 0, "use-character-maps names no declared character map:", sheet->use_character_maps[u]);
  for (size_t m = 0; m < sheet->character_map_count; ++m) {
    const XsltCharacterMap &map = sheet->character_maps[m];
    for (size_t u = 0; u < map.use_count; ++u)
      if (find_map(sheet, map.uses[u]) < 0) return fail("XTSE1590", map.line, "uses no declared map named", map.uses[u]);
    for (size_t other = 0; other < m; ++other)
      if (sheet->character_maps[other].module == map.module && std::strcmp(sheet->character_maps[other].name, map.name) == 0)
        return fail("XTSE1580", map.line, "two maps of one module are named", map.name);
  }
  return true;
}

// Depth-first walk over the use graph with an explicit stack: a map met
// again while it is still on the walk's path uses itself.
bool no_cycles(const XsltCompiledStylesheet *sheet) {
  const size_t count = sheet->character_map_count;
  auto *state = static_cast<unsigned char *>(qv::rt_calloc(count ? count : 1, 1));  // 0 new, 1 on path, 2 done
  auto *stack = static_cast<size_t *>(qv::rt_alloc((count ? count : 1) * sizeof(size_t)));
  auto *next_use = static_cast<size_t *>(qv::rt_calloc(count ? count : 1, sizeof(size_t)));
  bool ok = state && stack && next_use;
  for (size_t start = 0; ok && start < count; ++start) {
    if (state[start]) continue;
    size_t depth = 0;
    stack[depth++] = start;
    state[start] = 1;
    while (ok && depth > 0) {
      size_t top = stack[depth - 1];
      const XsltCharacterMap &map = sheet->character_maps[top];
      if (next_use[top] == map.use_count) {
        state[top] = 2;
        --depth;
        continue;
      }
      long used = find_map(sheet, map.uses[next_use[top]++]);
      if (used < 0 || state[used] == 2) continue;
      if (state[used] == 1) {
        ok = fail("XTSE1600", map.line, "uses itself through", map.uses[next_use[top] - 1]);
        break;
      }
      state[used] = 1;
      stack[depth++] = static_cast<size_t>(used);
    }
  }
  qv::rt_free(state);
  qv::rt_free(stack);
  qv::rt_free(next_use);
  return ok;
}

}  // namespace

bool xslt_check_character_maps(const XsltCompiledStylesheet *sheet) {
  if (!sheet || (!sheet->character_map_count && !sheet->use_character_map_count)) return true;
  return names_resolve(sheet) && no_cycles(sheet);
}
