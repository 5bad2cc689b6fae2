// Character maps applied to serialized output: mapped strings replace
// their characters in text and in quoted attribute values, never in names,
// the rest of a tag, declarations, instructions, comments or CDATA sections.
#include <cstring>

#include "output/output_buffer.h"
#include "xslt/result_serialize.h"

namespace {

bool has_mappings(const XsltCompiledStylesheet *sheet) {
  for (size_t u = 0; u < sheet->use_character_map_count; ++u)
    for (size_t m = 0; m < sheet->character_map_count; ++m) {
      const XsltCharacterMap &map = sheet->character_maps[m];
      if (map.name && std::strcmp(map.name, sheet->use_character_maps[u]) == 0 && map.count) return true;
    }
  return false;
}

// The first mapping, in the order of use and declaration, whose non-empty
// input the text continues with.
bool find_mapping(const XsltCompiledStylesheet *sheet, const char *at, const char **input, const char **output) {
  for (size_t u = 0; u < sheet->use_character_map_count; ++u)
    for (size_t m = 0; m < sheet->character_map_count; ++m) {
      const XsltCharacterMap &map = sheet->character_maps[m];
      if (!map.name || std::strcmp(map.name, sheet->use_character_maps[u]) != 0) continue;
      for (size_t i = 0; i < map.count; ++i) {
        const char *from = map.characters[i];
        if (!from || !*from || std::strncmp(at, from, std::strlen(from)) != 0) continue;
        *input = from;
        *output = map.strings[i] ? map.strings[i] : "";
        return true;
      }
    }
  return false;
}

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
  if (!stylesheet || !text || !stylesheet->use_character_map_count || !stylesheet->character_map_count ||
      !has_mappings(stylesheet))
    return nullptr;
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
    if (scan != Scan::kTag && find_mapping(stylesheet, p, &input, &output)) {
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
