// xsl:result-document: a secondary result built in a document of its own
// and written at once to the file its href names.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "core/alloc.h"
#include "core/document.h"
#include "output/serializer_settings.h"
#include "xslt/engine.h"
#include "xslt/result_serialize.h"

namespace {

constexpr size_t kScratchArena = 0x10000;

// Creates every directory on the path before its last "/" (mode 0755);
// directories that exist or cannot be made are passed over.
void make_parent_directories(const char *path) {
  size_t length = std::strlen(path);
  char *prefix = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!prefix) return;
  for (size_t i = 1; i < length; ++i) {
    if (path[i] != '/') continue;
    std::memcpy(prefix, path, i);
    prefix[i] = '\0';
    mkdir(prefix, 0755);
  }
  qv::rt_free(prefix);
}

void write_file(const char *path, const char *text) {
  make_parent_directories(path);
  FILE *file = std::fopen(path, "wb");
  if (!file) return;
  std::fwrite(text, 1, std::strlen(text), file);
  std::fclose(file);
}

}  // namespace

QUORVEL_XSLT_HANDLER(op_result_document) {
  const char *href = instruction->name;
  if (!href || !*href || !instruction->body) return 0;
  QuorvelDocument *scratch = quorvel_document_create_with_arena_size(kScratchArena);
  if (!scratch) return 0;
  XsltOutputSave save;
  xslt_output_save(state, &save);
  state->result_document = scratch;
  state->output_parent = nullptr;
  state->placement = XsltPlacement{};
  state->capturing = 0;
  xslt_exec_instrs(state, instruction->body, context);
  xslt_output_restore(state, &save);

  QuorvelSerializeOptions options{0, 1, "UTF-8"};
  char *text = quorvel_document_serialize_ex(scratch, &options, nullptr);
  quorvel_document_free(scratch);
  if (!text) return 0;
  char *mapped = xslt_apply_output_charmaps(state->stylesheet, text);
  write_file(href, mapped ? mapped : text);
  qv::rt_free(mapped);
  qv::rt_free(text);
  return 0;
}
