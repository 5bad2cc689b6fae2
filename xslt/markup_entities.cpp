// Replaces references to markup-bearing internal entities in the content
// of a document text by their replacement text, one level per pass.
#include "xslt/markup_entities.h"

#include <cstring>
#include <string_view>

#include "core/alloc.h"
#include "parser/chartype.h"
#include "parser/dtd/dtd.h"
#include "xpath/packed_text.h"

namespace {

constexpr int kMaxPasses = 16;

bool starts(std::string_view text, size_t at, std::string_view prefix) {
  return text.size() - at >= prefix.size() && text.compare(at, prefix.size(), prefix) == 0;
}

// The offset just past `terminator` from `at` on (the end when missing).
size_t past(std::string_view text, size_t at, std::string_view terminator) {
  size_t found = text.find(terminator, at);
  return found == std::string_view::npos ? text.size() : found + terminator.size();
}

// The offset past a start or end tag, or a document type declaration with
// its internal subset; quoted values may hold '>'.
size_t past_markup(std::string_view text, size_t at, bool doctype) {
  bool subset = false;
  for (size_t i = at + 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"' || c == '\'') {
      size_t close = text.find(c, i + 1);
      if (close == std::string_view::npos) return text.size();
      i = close;
    } else if (doctype && subset && starts(text, i, "<!--")) {
      i = past(text, i, "-->") - 1;
    } else if (doctype && c == '[') {
      subset = true;
    } else if (doctype && c == ']') {
      subset = false;
    } else if (c == '>' && !subset) {
      return i + 1;
    }
  }
  return text.size();
}

// The replacement text of an internal general entity whose text holds
// markup, for a reference at `at` ('&'); *end is set past the ';'.
const char *markup_replacement(std::string_view text, size_t at, const QuorvelDtd *dtd, size_t *end) {
  size_t i = at + 1;
  if (i >= text.size() || text[i] == '#') return nullptr;
  while (i < text.size() && is_name_byte(static_cast<unsigned char>(text[i]))) ++i;
  if (i == at + 1 || i >= text.size() || text[i] != ';') return nullptr;
  const DtdEntityDeclaration *declaration = dtd_lookup_entity_declaration(dtd, text.substr(at + 1, i - at - 1));
  if (!declaration || declaration->kind != kDtdEntityInternal || !declaration->replacement ||
      !std::strchr(declaration->replacement, '<'))
    return nullptr;
  *end = i + 1;
  return declaration->replacement;
}

// One pass; false when the limit or memory is reached. *changed tells
// whether any reference was replaced.
bool expand_once(std::string_view text, const QuorvelDtd *dtd, size_t limit, PackedText &out, bool *changed) {
  auto append = [&](const char *bytes, size_t count) {
    return count <= limit - out.size() && out.append(bytes, count);
  };
  *changed = false;
  size_t copied = 0, i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '<') {
      if (starts(text, i, "<!--")) i = past(text, i, "-->");
      else if (starts(text, i, "<![CDATA[")) i = past(text, i, "]]>");
      else if (starts(text, i, "<?")) i = past(text, i, "?>");
      else i = past_markup(text, i, starts(text, i, "<!DOCTYPE"));
      continue;
    }
    size_t end = 0;
    const char *replacement = c == '&' ? markup_replacement(text, i, dtd, &end) : nullptr;
    if (!replacement) {
      ++i;
      continue;
    }
    if (!append(text.data() + copied, i - copied) || !append(replacement, std::strlen(replacement))) return false;
    *changed = true;
    copied = i = end;
  }
  return append(text.data() + copied, text.size() - copied);
}

}  // namespace

char *xslt_expand_markup_entities(const char *text, size_t length, const QuorvelDtd *dtd, size_t limit,
                             size_t *result_length, bool *failed) {
  *failed = false;
  *result_length = 0;
  if (!text || !dtd || dtd->entity_count == 0) return nullptr;
  char *current = nullptr;
  size_t current_length = 0;
  for (int pass = 0; pass < kMaxPasses; ++pass) {
    PackedText out;
    bool changed = false;
    std::string_view input = current ? std::string_view(current, current_length) : std::string_view(text, length);
    if (!expand_once(input, dtd, limit, out, &changed)) {
      qv::rt_free(current);
      *failed = true;
      return nullptr;
    }
    if (!changed) break;
    qv::rt_free(current);
    current_length = out.size();
    current = out.release();
    if (!current) {
      *failed = true;
      return nullptr;
    }
  }
  *result_length = current_length;
  return current;
}
