// Checks and rewrites that keep names and texts computed at run time from
// changing the markup around them: element, attribute and instruction
// names must be names, comment and instruction data cannot close early.
#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/front/lexer.h"
#include "xslt/model/engine.h"

namespace {

// An empty range fails, which is how the QName test turns down "a:" and ":a" without a check of
// its own. Bytes are cast to unsigned char so that those from 0x80 up do not reach the character
// tests as negative values.
bool ncname_span(const char *begin, const char *end) {
  if (begin == end || !is_ncname_start(static_cast<unsigned char>(*begin))) return false;
  for (const char *p = begin + 1; p < end; ++p)
    if (!is_ncname_char(static_cast<unsigned char>(*p))) return false;
  return true;
}

}  // namespace

bool xslt_is_ncname(const char *name) { return name && ncname_span(name, name + std::strlen(name)); }

bool xslt_is_qname(const char *name) {
  if (!name) return false;
  const char *end = name + std::strlen(name);
  // Only the first colon splits the name. In "a:b:c" the second one falls in the local part, where
  // it has to pass as a name character.
  const char *colon = std::strchr(name, ':');
  if (!colon) return ncname_span(name, end);
  return ncname_span(name, colon) && ncname_span(colon + 1, end);
}

char *xslt_comment_safe(const char *text) {
  size_t length = std::strlen(text);
  // Counts the spaces to add, under the same condition as the copy loop below. The two must stay
  // identical or the copy overruns the buffer.
  size_t extra = 0;
  for (size_t i = 0; i < length; ++i)
    if (text[i] == '-' && (i + 1 == length || text[i + 1] == '-')) ++extra;
  char *out = static_cast<char *>(qv::rt_alloc(length + extra + 1));
  if (!out) return nullptr;
  char *w = out;
  for (size_t i = 0; i < length; ++i) {
    *w++ = text[i];
    // "a--b-" becomes "a- -b- ": a hyphen gets a space when another follows or when it ends the
    // text.
    if (text[i] == '-' && (i + 1 == length || text[i + 1] == '-')) *w++ = ' ';
  }
  *w = '\0';
  return out;
}

char *xslt_pi_data_safe(const char *text) {
  size_t length = std::strlen(text);
  size_t extra = 0;
  for (size_t i = 0; i + 1 < length; ++i)
    if (text[i] == '?' && text[i + 1] == '>') ++extra;
  char *out = static_cast<char *>(qv::rt_alloc(length + extra + 1));
  if (!out) return nullptr;
  char *w = out;
  for (size_t i = 0; i < length; ++i) {
    *w++ = text[i];
    // "a?>b" becomes "a? >b". At the last character, text[i + 1] reads the terminator, so no bound
    // is needed.
    if (text[i] == '?' && text[i + 1] == '>') *w++ = ' ';
  }
  *w = '\0';
  return out;
}
