// Resolving XInclude targets: scheme tests, joining a reference to a base
// and removing "." and ".." segments, all within fixed-size buffers.
#include <cstring>
#include <string_view>

#include "parser/dtd/xinclude.h"

namespace {

// Length of the "scheme:" prefix, or 0 when the text has no scheme.
size_t scheme_length(std::string_view uri) {
  for (size_t i = 0; i < uri.size(); ++i) {
    char c = uri[i];
    if (c == ':') return i == 0 ? 0 : i + 1;
    if (c == '#' || c == '/' || c == '?') return 0;
  }
  return 0;
}

// Length of "scheme:" plus a "//authority" that follows it; such a prefix
// is kept as it is when the path behind it is normalised.
size_t authority_prefix_length(std::string_view path) {
  size_t n = scheme_length(path);
  if (n == 0) return 0;
  if (path.substr(n, 2) != "//") return n;
  size_t slash = path.find('/', n + 2);
  return slash == std::string_view::npos ? path.size() : slash;
}

class Output {
 public:
  explicit Output(char *out) : out_(out) {}
  bool append(std::string_view bytes) {
    if (overflow_ || length_ + bytes.size() >= kXIncludeUriSize) {
      overflow_ = true;
      return false;
    }
    std::memcpy(out_ + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
    return true;
  }
  size_t length() const { return length_; }
  void truncate(size_t length) { length_ = length; }
  char at(size_t i) const { return out_[i]; }
  bool finish() {
    out_[overflow_ ? 0 : length_] = '\0';
    return !overflow_;
  }

 private:
  char *out_;
  size_t length_ = 0;
  bool overflow_ = false;
};

// Appends the path with empty and "." segments dropped and each ".."
// removing the segment before it. A ".." with nothing before it is dropped
// in an absolute path and kept in a relative one, where it still names the
// parent directory.
void append_normalised(Output &out, std::string_view path) {
  bool absolute = !path.empty() && path.front() == '/';
  if (absolute) out.append("/");
  const size_t start = out.length();
  size_t kept = 0;  // segments that a later ".." may remove
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(pos, end - pos);
    pos = end + 1;
    if (segment.empty() || segment == ".") continue;
    if (segment == ".." && kept > 0) {
      size_t cut = out.length();
      while (cut > start && out.at(cut - 1) != '/') --cut;
      out.truncate(cut > start ? cut - 1 : start);
      --kept;
      continue;
    }
    if (segment == ".." && absolute) continue;
    if (out.length() > start) out.append("/");
    out.append(segment);
    if (segment != "..") ++kept;
  }
  if (!path.empty() && path.back() == '/' && out.length() > start) out.append("/");
}

}  // namespace

bool xinclude_has_scheme(const char *uri) { return uri && scheme_length(uri) > 0; }

bool xinclude_is_remote(const char *uri) {
  if (!xinclude_has_scheme(uri)) return false;
  for (const char *prefix : {"http://", "https://", "ftp://", "ftps://"})
    if (std::strncmp(uri, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

bool xinclude_merge_uri(const char *base, const char *reference, char *out) {
  Output result(out);
  if (!reference || !*reference) {
    result.append(base ? base : "");
    return result.finish();
  }
  if (!base || !*base || xinclude_has_scheme(reference) || reference[0] == '/') {
    result.append(reference);
    return result.finish();
  }
  std::string_view whole(base);
  whole = whole.substr(0, whole.find_first_of("?#"));
  size_t slash = whole.rfind('/');
  std::string_view directory = slash == std::string_view::npos ? std::string_view() : whole.substr(0, slash);
  if (directory.empty() && slash == 0) directory = "/";
  // A base of only a scheme and an authority is its own directory.
  size_t authority = authority_prefix_length(whole);
  if (slash != std::string_view::npos && slash < authority) directory = whole.substr(0, authority);
  // The joined path is held in twice the URI size, then normalised into out.
  char joined[2 * kXIncludeUriSize];
  size_t length = 0;
  std::string_view ref(reference);
  if (directory.size() + 1 + ref.size() >= sizeof joined) {
    out[0] = '\0';
    return false;
  }
  if (!directory.empty()) {
    std::memcpy(joined, directory.data(), directory.size());
    length = directory.size();
    if (joined[length - 1] != '/') joined[length++] = '/';
  }
  std::memcpy(joined + length, ref.data(), ref.size());
  length += ref.size();
  std::string_view path(joined, length);
  size_t prefix = authority_prefix_length(path);
  result.append(path.substr(0, prefix));
  append_normalised(result, path.substr(prefix));
  return result.finish();
}

void xinclude_directory_of(const char *uri, char *out) {
  std::string_view text(uri ? uri : "");
  size_t slash = text.rfind('/');
  size_t length = slash == std::string_view::npos ? 0 : slash + 1;
  if (length >= kXIncludeUriSize) length = 0;
  std::memcpy(out, text.data(), length);
  out[length] = '\0';
}

void xinclude_relative_uri(const char *base, const char *target, char *out) {
  std::string_view from(base ? base : "");
  std::string_view to(target ? target : "");
  size_t from_prefix = authority_prefix_length(from);
  size_t to_prefix = authority_prefix_length(to);
  Output result(out);
  // Only a shared scheme and authority (or none on both sides, both paths
  // absolute or both relative) gives a relative path.
  bool comparable = from.substr(0, from_prefix) == to.substr(0, to_prefix) && !from.empty() &&
                    (from.substr(from_prefix, 1) == "/") == (to.substr(to_prefix, 1) == "/");
  if (!comparable) {
    result.append(to);
    result.finish();
    return;
  }
  from = from.substr(from_prefix);
  to = to.substr(to_prefix);
  from = from.substr(0, from.find_first_of("?#"));
  // The longest run of whole directories the two paths share.
  size_t from_directory = from.rfind('/');
  from_directory = from_directory == std::string_view::npos ? 0 : from_directory + 1;
  size_t shared = 0;
  for (size_t i = 0; i < from_directory && i < to.size() && from[i] == to[i]; ++i)
    if (from[i] == '/') shared = i + 1;
  for (size_t i = shared; i < from_directory; ++i)
    if (from[i] == '/') result.append("../");
  result.append(to.substr(shared));
  result.finish();
}
