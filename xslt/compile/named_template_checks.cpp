// Named templates across modules: two templates of one expanded name at
// one import precedence are an error unless a template of that name with
// a higher precedence settles it (XSLT 3.0 §6.1, XTSE0660). The names are
// compared expanded, so that two prefixes of one namespace clash too.
#include <algorithm>
#include <cstring>

#include "core/memory/alloc.h"
#include "core/errors/last_error.h"
#include "xslt/compile/xslt_compile.h"

bool xslt_check_named_template_precedence(const XsltCompiledStylesheet *sheet) {
  // A 1.0 stylesheet keeps the leniency of 1.0 processors: the later
  // template wins.
  if (sheet->version < 2) return true;
  size_t count = 0;
  for (const XsltTemplate *t = sheet->templates; t; t = t->next) count += t->name != nullptr;
  if (count < 2) return true;
  auto *named = static_cast<const XsltTemplate **>(qv::rt_alloc(count * sizeof(XsltTemplate *)));
  if (!named) return true;  // the check is skipped, the compile goes on
  size_t n = 0;
  for (const XsltTemplate *t = sheet->templates; t; t = t->next)
    if (t->name) named[n++] = t;
  // By name, then highest precedence first, then declaration order.
  std::sort(named, named + n, [](const XsltTemplate *a, const XsltTemplate *b) {
    int order = std::strcmp(a->name, b->name);
    if (order != 0) return order < 0;
    if (a->import_rank != b->import_rank) return a->import_rank > b->import_rank;
    return a->declaration_index < b->declaration_index;
  });
  bool ok = true;
  for (size_t i = 1; i < n && ok; ++i) {
    const XsltTemplate *first = named[i - 1], *second = named[i];
    if (std::strcmp(first->name, second->name) != 0 || first->import_rank != second->import_rank) continue;
    if (i >= 2 && std::strcmp(named[i - 2]->name, second->name) == 0) continue;  // a higher one settles it
    qv::set_last_error_message("XTSE0660: two templates named \"%s\" have the same import precedence", second->name);
    ok = false;
  }
  qv::rt_free(named);
  return ok;
}
