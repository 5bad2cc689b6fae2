// XInclude over documents from the input: the first part is the host, the
// others are the resources "1.xml" (or "1.txt"), "2.xml" ... that a loader
// answers from the input. Every other URI gets empty content, so no file is
// read. After processing, the tree must serialize and read back the same.
// URI merging and catalog scanning are fed from the input as well.
//
// Input: a mode byte (bit 0: local only, bit 1: base URI "d/h.xml"), then
// parts separated by the line "%%".
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "parser/dtd/xinclude.h"

namespace {

constexpr size_t kMaxParts = 8;
// The loads one input may make: a resource that includes the next one many
// times over multiplies the work at each level.
constexpr int kMaxLoads = 64;

struct Resources {
  std::vector<std::string_view> parts;
  int loads = 0;
};

int loader(const char *uri, void *user_data, char **content, size_t *length) {
  auto *resources = static_cast<Resources *>(user_data);
  std::string_view name(uri);
  size_t slash = name.rfind('/');
  if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
  std::string_view text;
  if (++resources->loads <= kMaxLoads && name.size() == 5 && name[0] >= '1' && name[0] <= '9' &&
      (name.substr(1) == ".xml" || name.substr(1) == ".txt")) {
    size_t index = static_cast<size_t>(name[0] - '0');
    if (index < resources->parts.size()) text = resources->parts[index];
  }
  *content = static_cast<char *>(std::malloc(text.size() + 1));
  if (!*content) return 0;
  if (!text.empty()) std::memcpy(*content, text.data(), text.size());
  *length = text.size();
  return 1;
}

std::vector<std::string_view> split(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < kMaxParts) {
    size_t at = input.find("\n%%\n");
    if (at == std::string_view::npos) break;
    parts.push_back(input.substr(0, at));
    input.remove_prefix(at + 4);
  }
  parts.push_back(input);
  return parts;
}

void check_uri_helpers(const std::vector<std::string_view> &parts) {
  std::string first(parts[0].substr(0, 2 * kXIncludeUriSize));
  std::string last(parts.back().substr(0, 2 * kXIncludeUriSize));
  char out[kXIncludeUriSize];
  if (xinclude_merge_uri(first.c_str(), last.c_str(), out) && std::strlen(out) >= kXIncludeUriSize)
    qvfuzz::fail("merged URI overflows its buffer");
  if (xinclude_catalog_scan(last.c_str(), "1.xml", out) && std::strlen(out) >= kXIncludeUriSize)
    qvfuzz::fail("catalog URI overflows its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  qvfuzz::Input in(data, size);
  const unsigned mode = in.byte();
  Resources resources;
  resources.parts = split(in.rest());
  check_uri_helpers(resources.parts);

  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(resources.parts[0].data(), resources.parts[0].size(), &status);
  if (!doc) return 0;
  QuorvelXIncludeOptions options{loader, &resources, nullptr, static_cast<int32_t>(mode & 1), 0};
  // A fatal XInclude error fails the call with a message; the tree must
  // still be whole.
  int rc = quorvel_xinclude_process_flags(doc, (mode & 2) ? "d/h.xml" : nullptr, &options, (mode >> 2) & 3u);
  if (rc != 0 && (rc != QUORVEL_ERROR_INVALID || !quorvel_last_error()))
    qvfuzz::fail("processing failed without an XInclude error");
  if (!qvfuzz::has_lossy_text(doc)) qvfuzz::check_round_trip(doc, 0);
  qvfuzz::check_copy(doc);
  // A second pass tries what is left and must hold up as well.
  quorvel_xinclude_process_opts(doc, nullptr, &options);
  (void)qvfuzz::serialize(doc);
  quorvel_document_free(doc);
  return 0;
}
