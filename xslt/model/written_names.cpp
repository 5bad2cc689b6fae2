/*
 * Splits a written name into views of the caller's text, which must outlive them, and joins the
 * parts into one key string. The key writer runs twice on the same arguments, first to measure,
 * then to fill.
 */
#include "xslt/model/written_names.h"

#include <cstring>

#include "core/memory/alloc.h"
#include "xpath/front/text_scan.h"

XsltWrittenName xslt_read_name(std::string_view text) {
  text = xpath_trim_space(text);
  XsltWrittenName name;
  if (text.starts_with("Q{")) {
    // Without the Q the brace is at index 0: for "Q{u}a", close is 2 and the URI is the one
    // character at 1.
    const std::string_view braced = text.substr(1);
    const size_t close = braced.find('}');
    if (close != std::string_view::npos) {
      name.braced = true;
      name.uri = xpath_trim_space(braced.substr(1, close - 1));
      name.local = braced.substr(close + 1);
      return name;
    }
  }
  // An unclosed brace ends up here too: "Q{a:b" gets the prefix "Q{a".
  const size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    name.local = text;
  } else {
    name.prefixed = true;
    name.prefix = text.substr(0, colon);
    name.local = text.substr(colon + 1);
  }
  return name;
}

size_t xslt_put_name_key(const XsltWrittenName &name, const char *prefix_uri, char *out) {
  size_t used = 0;
  auto put = [&](std::string_view text) {
    if (out) std::memcpy(out + used, text.data(), text.size());
    used += text.size();
  };
  std::string_view uri = name.uri;
  if (name.prefixed) {
    if (!prefix_uri) {  // an unbound prefix: kept as written
      put(name.prefix);
      put(":");
      put(name.local);
      return used;
    }
    uri = prefix_uri;
  }
  // A prefix bound to an empty string also yields the bare local name.
  if (!uri.empty()) {
    put("{");
    put(uri);
    put("}");
  }
  put(name.local);
  return used;
}

char *xslt_written_name_key(const XsltWrittenName &name, const char *prefix_uri) {
  const size_t length = xslt_put_name_key(name, prefix_uri, nullptr);
  char *key = static_cast<char *>(qv::rt_alloc(length + 1));
  if (!key) return nullptr;
  xslt_put_name_key(name, prefix_uri, key);
  key[length] = 0;
  return key;
}
