// The XInclude catalog: a file of <uri name="target" uri="replacement"/>
// entries, read again for every lookup; the first entry naming the target
// wins.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "parser/dtd/xinclude.h"

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

struct TagAttributes {
  std::string_view name;
  std::string_view uri;
  bool has_name = false;
  bool has_uri = false;
};

// Reads name="value" pairs of one tag (the bytes between "<uri" and the
// next '>'). A name is followed directly by '='; spaces or tabs may come
// before the quoted value.
TagAttributes read_attributes(std::string_view tag) {
  // The views in the result point into the tag's text and are valid only as long as that text is.
  TagAttributes found;
  size_t i = 0;
  while (i < tag.size()) {
    if (is_space(tag[i]) || tag[i] == '/') {
      ++i;
      continue;
    }
    size_t name_start = i;
    while (i < tag.size() && !is_space(tag[i]) && tag[i] != '=' && tag[i] != '/') ++i;
    std::string_view name = tag.substr(name_start, i - name_start);
    if (i >= tag.size() || tag[i] != '=' || name.empty()) {
      // A stray '=' leaves i where the name began, so it is stepped over by hand; without that the
      // loop would never end. A name without '=' has already moved i and is simply dropped.
      i += i == name_start ? 1 : 0;
      continue;
    }
    ++i;
    while (i < tag.size() && (tag[i] == ' ' || tag[i] == '\t')) ++i;
    // An unquoted value drops the pair, and reading resumes at that byte as if a new name began.
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    char quote = tag[i++];
    size_t close = tag.find(quote, i);
    if (close == std::string_view::npos) break;
    std::string_view value = tag.substr(i, close - i);
    i = close + 1;
    // The first occurrence of each attribute counts; repeats are ignored.
    if (name == "name" && !found.has_name) {
      found.name = value;
      found.has_name = true;
    } else if (name == "uri" && !found.has_uri) {
      found.uri = value;
      found.has_uri = true;
    }
  }
  return found;
}

}  // namespace

bool xinclude_catalog_scan(const char *catalog, const char *target, char *out) {
  out[0] = '\0';
  if (!catalog || !target) return false;
  std::string_view text(catalog);
  std::string_view wanted(target);
  size_t pos = 0;
  while ((pos = text.find('<', pos)) != std::string_view::npos) {
    size_t i = pos + 1;
    // Moving past the '<' first lets every `continue` below resume the search behind it.
    pos = i;
    while (i < text.size() && is_space(text[i])) ++i;
    if (text.substr(i, 3) != "uri") continue;
    i += 3;
    // The name must end here, so "<urix" is not taken for an entry.
    if (i >= text.size() || !(is_space(text[i]) || text[i] == '/' || text[i] == '>')) continue;
    size_t end = text.find('>', i);
    // An unclosed last tag is read to the end of the text.
    if (end == std::string_view::npos) end = text.size();
    TagAttributes entry = read_attributes(text.substr(i, end - i));
    if (entry.has_name && entry.has_uri && entry.name == wanted) {
      // One byte is kept for the terminator: 4095 bytes fit, 4096 do not. An oversized match ends
      // the search instead of trying later entries.
      if (entry.uri.size() >= kXIncludeUriSize) return false;
      std::memcpy(out, entry.uri.data(), entry.uri.size());
      out[entry.uri.size()] = '\0';
      return true;
    }
    pos = end;
  }
  return false;
}

bool xinclude_catalog_lookup(const char *catalog_path, const char *target, char *out) {
  out[0] = '\0';
  size_t length = 0;
  char *catalog = quorvel_load_file(catalog_path, &length);
  if (!catalog) return false;
  bool found = xinclude_catalog_scan(catalog, target, out);
  // The replacement was copied into `out`, so nothing refers to the file's text any more.
  qv::rt_free(catalog);
  return found;
}
