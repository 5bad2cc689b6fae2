// Character maps applied to serialized output: mapped strings replace
// their characters in text and in quoted attribute values, never in names,
// the rest of a tag, declarations, instructions, comments or CDATA sections.
#include <cstring>

#include "core/alloc.h"
#include "output/output_buffer.h"
#include "xslt/result_serialize.h"

namespace {

// The mappings in force, highest priority first: the maps the output
// uses, the last named first; within a map its own characters, the last
// declared first, then the maps it uses, the last named first.
class MappingList {
 public:
  explicit MappingList(const XsltCompiledStylesheet *sheet) : sheet_(sheet) {
    size_t maps = sheet->character_map_count;
    auto *stack = static_cast<Frame *>(qv::rt_alloc((maps + 1) * sizeof(Frame)));
    if (!stack) return;
    for (size_t u = sheet->use_character_map_count; u-- > 0;) {
      size_t depth = 0;
      if (!push(stack, &depth, maps, sheet->use_character_maps[u])) continue;
      while (depth > 0 && !failed_) {
        Frame &top = stack[depth - 1];
        if (top.next_use == 0) {
          --depth;
          continue;
        }
        push(stack, &depth, maps, top.map->uses[--top.next_use]);
      }
    }
    qv::rt_free(stack);
  }
  ~MappingList() { qv::rt_free(items_); }
  MappingList(const MappingList &) = delete;
  MappingList &operator=(const MappingList &) = delete;

  bool empty() const { return count_ == 0 || failed_; }

  // The mapping whose non-empty input the text continues with, first in
  // priority.
  bool find(const char *at, const char **input, const char **output) const {
    for (size_t i = 0; i < count_; ++i) {
      const char *from = items_[i].from;
      if (std::strncmp(at, from, std::strlen(from)) != 0) continue;
      *input = from;
      *output = items_[i].to;
      return true;
    }
    return false;
  }

 private:
  struct Frame {
    const XsltCharacterMap *map;
    size_t next_use;
  };
  struct Mapping {
    const char *from;
    const char *to;
  };

  // Enters the map of that name (the last declared): its characters are
  // added now, the maps it uses as the walk comes back to it. The stack
  // holds at most one frame per map.
  bool push(Frame *stack, size_t *depth, size_t limit, const char *name) {
    const XsltCharacterMap *map = nullptr;
    for (size_t m = sheet_->character_map_count; m-- > 0 && !map;)
      if (sheet_->character_maps[m].name && std::strcmp(sheet_->character_maps[m].name, name) == 0)
        map = &sheet_->character_maps[m];
    if (!map || *depth >= limit) return false;
    for (size_t i = map->count; i-- > 0;)  // a later output-character overrides an earlier one
      if (map->characters[i] && *map->characters[i]) add(map->characters[i], map->strings[i] ? map->strings[i] : "");
    stack[(*depth)++] = {map, map->use_count};
    return true;
  }

  void add(const char *from, const char *to) {
    if (count_ == capacity_) {
      size_t grown = capacity_ ? capacity_ * 2 : 16;
      auto *fresh = static_cast<Mapping *>(qv::rt_realloc(items_, grown * sizeof(Mapping)));
      if (!fresh) {
        failed_ = true;
        return;
      }
      items_ = fresh;
      capacity_ = grown;
    }
    items_[count_++] = {from, to};
  }

  const XsltCompiledStylesheet *sheet_;
  Mapping *items_ = nullptr;
  size_t count_ = 0;
  size_t capacity_ = 0;
  bool failed_ = false;
};

enum class Scan { kText, kTag, kQuoted };

// The end of markup that character maps leave alone (the XML declaration
// and other instructions, comments, CDATA sections, the document type
// declaration) starting at p, or NULL when p starts none.
const char *unmapped_markup_end(const char *p) {
  struct Markup {
    const char *open;
    const char *close;
  };
  constexpr Markup kMarkup[] = {{"<?", "?>"}, {"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<!", ">"}};
  for (const Markup &m : kMarkup) {
    size_t open = std::strlen(m.open);
    if (std::strncmp(p, m.open, open) != 0) continue;
    const char *close = std::strstr(p + open, m.close);
    return close ? close + std::strlen(m.close) : p + std::strlen(p);
  }
  return nullptr;
}

}  // namespace

char *xslt_apply_output_charmaps(const XsltCompiledStylesheet *stylesheet, const char *text) {
  if (!stylesheet || !text || !stylesheet->use_character_map_count || !stylesheet->character_map_count)
    return nullptr;
  MappingList mappings(stylesheet);
  if (mappings.empty()) return nullptr;
  OutputBuffer *out = output_buffer_create();
  if (!out) return nullptr;
  buffer_reserve_hint(out, std::strlen(text) + 64);
  bool mapped = false;
  Scan scan = Scan::kText;
  char quote = 0;
  for (const char *p = text; *p && !out->error;) {
    if (scan == Scan::kText) {
      if (const char *end = unmapped_markup_end(p)) {
        buffer_append_len(out, p, static_cast<size_t>(end - p));
        p = end;
        continue;
      }
    }
    const char *input = nullptr;
    const char *output = nullptr;
    if (scan != Scan::kTag && mappings.find(p, &input, &output)) {
      buffer_append_len(out, output, std::strlen(output));
      p += std::strlen(input);
      mapped = true;
      continue;
    }
    char c = *p;
    if (scan == Scan::kText && c == '<') {
      scan = Scan::kTag;
    } else if (scan == Scan::kTag && (c == '"' || c == '\'')) {
      scan = Scan::kQuoted;
      quote = c;
    } else if (scan == Scan::kTag && c == '>') {
      scan = Scan::kText;
    } else if (scan == Scan::kQuoted && c == quote) {
      scan = Scan::kTag;
    }
    buffer_append_char(out, c);
    ++p;
  }
  if (!mapped) {
    output_buffer_destroy(out);
    return nullptr;
  }
  return output_buffer_take(out, nullptr);
}
