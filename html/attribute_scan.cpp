// Attribute reading shared by element creation and the attribute stashes,
// and the type=hidden test of input tags.
#include "html/attribute_scan.h"

#include <cstring>

#include "core/memory/pool.h"
#include "html/bytes.h"
#include "html/char_refs.h"
#include "html/scanner.h"

namespace {

// Splits raw start-tag bytes into names and values without copying them: h_next_attribute moves a
// caller's cursor on by one attribute, or reports how the tag ends. h_stash_attrs loops over it,
// lowercases names and decodes values into the parser's pool, and keeps the first usable value of
// a name. h_input_type_hidden runs its own loop over the raw bytes and allocates nothing. Tokens
// point into the input, so the input must outlive them.
inline bool is_name_byte(unsigned char c) { return !h_is_space(c) && c != '/' && c != '=' && c != '>'; }

const char *skip_space(const char *p, const char *end) {
  while (p < end && h_is_space(static_cast<unsigned char>(*p))) ++p;
  return p;
}

bool stash_has(char *const *slots, int32_t count, const char *name) {
  // Slots alternate name and value, so the step of two compares names only.
  for (int32_t i = 0; i + 1 < count; i += 2)
    if (std::strcmp(slots[i], name) == 0) return true;
  return false;
}

}  // namespace

HtmlAttrStep h_next_attribute(const char **pp, const char *end, bool self_closing, HtmlAttributeToken *token) {
  const char *p = *pp;
  for (;;) {
    p = skip_space(p, end);
    if (p >= end) {
      *pp = end;
      return HtmlAttrStep::kInputEnd;
    }
    if (*p == '>') {
      *pp = p + 1;
      return HtmlAttrStep::kTagEnd;
    }
    if (*p == '/') {
      if (self_closing && p + 1 < end && p[1] == '>') {
        *pp = p + 2;
        return HtmlAttrStep::kSelfClosingEnd;
      }
      ++p;
      continue;
    }
    if (*p == '=') {
      ++p;
      continue;
    }
    break;
  }
  // The loop above stops only at a byte that can start a name, so the name is never empty and a
  // kAttribute result always moves the cursor.
  token->name = p;
  while (p < end && is_name_byte(static_cast<unsigned char>(*p))) ++p;
  token->name_length = static_cast<size_t>(p - token->name);
  token->value = nullptr;
  token->value_length = 0;
  p = skip_space(p, end);
  if (p < end && *p == '=') {
    p = skip_space(p + 1, end);
    if (p < end && (*p == '"' || *p == '\'')) {
      const char *close = static_cast<const char *>(std::memchr(p + 1, *p, static_cast<size_t>(end - p - 1)));
      token->value = p + 1;
      // Without a closing quote the value runs to the end of the input, and the next call returns
      // kInputEnd.
      token->value_length = static_cast<size_t>((close ? close : end) - token->value);
      p = close ? close + 1 : end;
    } else {
      // An unquoted value keeps '/': a=b/> gives the value b/ and leaves the '>' for the next
      // call.
      token->value = p;
      while (p < end && !h_is_space(static_cast<unsigned char>(*p)) && *p != '>') ++p;
      token->value_length = static_cast<size_t>(p - token->value);
    }
  }
  *pp = p;
  return HtmlAttrStep::kAttribute;
}

int h_input_type_hidden(const char *p, const char *end) {
  for (;;) {
    p = skip_space(p, end);
    if (p >= end || *p == '/' || *p == '>') return 0;
    const char *name = p;
    while (p < end && !h_is_space(static_cast<unsigned char>(*p)) && *p != '=' && *p != '>') ++p;
    bool is_type = p - name == 4 && h_ieq_n(name, "type", 4);
    p = skip_space(p, end);
    if (p >= end || *p != '=') {
      // The first type attribute decides, so one without a value means not hidden, whatever
      // follows it.
      if (is_type) return 0;
      continue;
    }
    p = skip_space(p + 1, end);
    const char *value = p;
    if (p < end && (*p == '"' || *p == '\'')) {
      char quote = *p++;
      value = p;
      while (p < end && *p != quote && *p != '>') ++p;
      const char *value_end = p;
      if (p < end && *p == quote) ++p;
      if (is_type) return value_end - value == 6 && h_ieq_n(value, "hidden", 6);
    } else {
      while (p < end && !h_is_space(static_cast<unsigned char>(*p)) && *p != '>') ++p;
      if (is_type) return p - value == 6 && h_ieq_n(value, "hidden", 6);
    }
  }
}

void h_stash_attrs(HtmlParserContext *ctx, const char *p, const char *end, char **slots, int32_t *count) {
  HtmlAttributeToken token;
  // A pair needs two free slots: starting at 30 it fills slots 30 and 31, the last of a 32-slot
  // stash.
  while (*count <= 30 && h_next_attribute(&p, end, false, &token) == HtmlAttrStep::kAttribute) {
    char *name = h_pooled_lower(ctx->pool, token.name, token.name_length);
    if (!name || stash_has(slots, *count, name)) continue;
    const char *raw = token.value ? token.value : "";
    char *value = h_decode_ex(ctx->pool, raw, raw + token.value_length, 1, ctx->html5_mode, nullptr);
    if (!value) continue;
    slots[(*count)++] = name;
    slots[(*count)++] = value;
  }
}
