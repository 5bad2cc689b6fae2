// resolve-uri: RFC 3986 reference resolution (section 5.2) with its
// remove_dot_segments. The result is never longer than base and reference
// together, so one buffer of that size holds it.
#include <cstring>
#include <string_view>

#include "core/memory/alloc.h"
#include "functions/support/handler_support.h"
#include "functions/support/library_functions.h"
#include "functions/items/sequence_items.h"
#include "functions/text/uri_reference.h"

namespace {

// The five components of a URI reference; a component that is absent
// (as opposed to empty) has `has_*` false.
struct UriParts {
  std::string_view scheme, authority, path, query, fragment;
  bool has_scheme = false, has_authority = false, has_query = false, has_fragment = false;
};

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

UriParts split_uri(std::string_view s) {
  UriParts u;
  size_t i = 0;
  if (!s.empty() && is_alpha(s[0])) {
    size_t j = 1;
    auto scheme_char = [](char c) { return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; };
    while (j < s.size() && scheme_char(s[j])) ++j;
    if (j < s.size() && s[j] == ':') {
      u.scheme = s.substr(0, j);
      u.has_scheme = true;
      i = j + 1;
    }
  }
  if (s.substr(i, 2) == "//") {
    size_t end = s.find_first_of("/?#", i + 2);
    if (end == std::string_view::npos) end = s.size();
    u.authority = s.substr(i + 2, end - i - 2);
    u.has_authority = true;
    i = end;
  }
  size_t end = s.find_first_of("?#", i);
  if (end == std::string_view::npos) end = s.size();
  u.path = s.substr(i, end - i);
  i = end;
  if (i < s.size() && s[i] == '?') {
    end = s.find('#', i);
    if (end == std::string_view::npos) end = s.size();
    u.query = s.substr(i + 1, end - i - 1);
    u.has_query = true;
    i = end;
  }
  if (i < s.size() && s[i] == '#') {
    u.fragment = s.substr(i + 1);
    u.has_fragment = true;
  }
  return u;
}

// What no URI reference can be: one that starts with ':' (a scheme with no
// name), holds a second '#' or a percent sign without two hexadecimal
// digits. Other characters pass, as xs:anyURI lets them.
bool valid_reference(std::string_view s) {
  if (!s.empty() && s[0] == ':') return false;
  size_t hash = s.find('#');
  if (hash != std::string_view::npos && s.find('#', hash + 1) != std::string_view::npos) return false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && (i + 2 >= s.size() || !is_hex(s[i + 1]) || !is_hex(s[i + 2]))) return false;
  }
  return true;
}

// Appends `path` to `out` with its "." and ".." segments removed, as RFC
// 3986 section 5.2.4 does it (input from the left, output as a stack of
// segments that ".." pops).
void remove_dot_segments(std::string_view in, char *out, size_t *length) {
  size_t start = *length;
  while (!in.empty()) {
    if (in.substr(0, 3) == "../") {
      in.remove_prefix(3);
    } else if (in.substr(0, 2) == "./") {
      in.remove_prefix(2);
    } else if (in.substr(0, 3) == "/./") {
      in.remove_prefix(2);
    } else if (in == "/.") {
      in = "/";
    } else if (in.substr(0, 4) == "/../" || in == "/..") {
      in = in.size() == 3 ? std::string_view("/") : in.substr(3);
      while (*length > start && out[*length - 1] != '/') --*length;
      if (*length > start) --*length;
    } else if (in == "." || in == "..") {
      in = {};
    } else {
      size_t next = in.find('/', 1);
      if (next == std::string_view::npos) next = in.size();
      std::memcpy(out + *length, in.data(), next);
      *length += next;
      in.remove_prefix(next);
    }
  }
}

void append(char *out, size_t *length, std::string_view text) {
  std::memcpy(out + *length, text.data(), text.size());
  *length += text.size();
}

// The target of `reference` against the absolute `base`; NULL when memory
// runs out.
char *resolve_reference(std::string_view base, std::string_view reference) {
  UriParts r = split_uri(reference), b = split_uri(base);
  // Merging may add one '/'; remove_dot_segments only shortens.
  char *out = static_cast<char *>(qv::rt_alloc(base.size() + reference.size() + 4));
  if (out == nullptr) return nullptr;
  size_t n = 0;
  const UriParts &authority_from = r.has_scheme || r.has_authority ? r : b;
  append(out, &n, r.has_scheme ? r.scheme : b.scheme);
  append(out, &n, ":");
  if (authority_from.has_authority) {
    append(out, &n, "//");
    append(out, &n, authority_from.authority);
  }
  std::string_view query = r.query;
  bool has_query = r.has_query;
  if (r.has_scheme || r.has_authority || (!r.path.empty() && r.path[0] == '/')) {
    remove_dot_segments(r.path, out, &n);
  } else if (r.path.empty()) {
    append(out, &n, b.path);
    if (!has_query) query = b.query, has_query = b.has_query;
  } else {
    // Merge: the base path up to its last '/', then the reference's path.
    char *merged = static_cast<char *>(qv::rt_alloc(b.path.size() + r.path.size() + 2));
    if (merged == nullptr) {
      qv::rt_free(out);
      return nullptr;
    }
    size_t m = 0;
    if (b.has_authority && b.path.empty()) {
      append(merged, &m, "/");
    } else {
      size_t slash = b.path.rfind('/');
      if (slash != std::string_view::npos) append(merged, &m, b.path.substr(0, slash + 1));
    }
    append(merged, &m, r.path);
    remove_dot_segments(std::string_view(merged, m), out, &n);
    qv::rt_free(merged);
  }
  if (has_query) {
    append(out, &n, "?");
    append(out, &n, query);
  }
  if (r.has_fragment) {
    append(out, &n, "#");
    append(out, &n, r.fragment);
  }
  out[n] = '\0';
  return out;
}

}  // namespace

char *uri_resolve_reference(std::string_view base, std::string_view reference) {
  return resolve_reference(base, reference);
}

bool uri_has_scheme(std::string_view text) { return split_uri(text).has_scheme; }

// resolve-uri($relative, $base): the empty sequence for an empty $relative;
// an absolute $relative as it is; otherwise resolved against $base (the
// one-argument form's static base URI is absent in this library, so it
// only accepts absolute references: FONS0005 otherwise).
XPATH_CORE_HANDLER(fn_resolve_uri) {
  FN_UNUSED_EXTRAS;
  char *relative = nullptr;
  if (!arg_text(ctx, args, nargs, 0, true, &relative)) return nullptr;
  if (relative == nullptr) return fn_nodeset_result(nullptr);
  char *base = nullptr;
  QuorvelXPathResult *r = nullptr;
  if (nargs >= 2 && !arg_text(ctx, args, nargs, 1, false, &base)) {
    qv::rt_free(relative);
    return nullptr;
  }
  if (!valid_reference(relative)) {
    r = fn_coded_error(ctx, "FORG0002", "resolve-uri(): the relative reference is not a valid URI");
  } else if (split_uri(relative).has_scheme) {
    r = fn_string_result_copy(relative);
  } else if (base == nullptr) {
    r = fn_coded_error(ctx, "FONS0005", "resolve-uri(): no base URI is known");
  } else if (!valid_reference(base) || !split_uri(base).has_scheme || split_uri(base).has_fragment) {
    r = fn_coded_error(ctx, "FORG0002", "resolve-uri(): the base is not an absolute URI");
  } else {
    r = fn_string_result(resolve_reference(base, relative));
  }
  // The result is typed xs:anyURI, an absolute reference returned as it is
  // included.
  if (r != nullptr && r->kind == QUORVEL_XPATH_STRING) r->type_name = "xs:anyURI";
  qv::rt_free(base);
  qv::rt_free(relative);
  return r;
}
