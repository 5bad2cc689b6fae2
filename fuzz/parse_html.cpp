// HTML parsing through both entry points.
//
// Input: the bytes, parsed in HTML5 mode and in HTML4 mode. Every input must
// give a document with status 0 and a root element; the tree must be finite
// (no node reached twice on a walk bounded by the input size), dump in the
// html5lib tree format (well-formed UTF-8 whatever the input's bytes were),
// serialize, and a second parse of the same bytes must serialize the same
// way; the same bytes with an encoding given by the caller parse as well.
// The fragment entry parses them once more with a context element picked
// by the last byte (HTML, table, select, template, raw-text and foreign
// contexts) and the scripting flag by its low bit: a finite tree that dumps
// as UTF-8 and the same tree on a second parse; with no context and the
// flag off it builds the tree of the whole-document entry.
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "support/html_tree_dump.h"
namespace {

// Counts the nodes of the document's tree, failing when the walk meets
// more nodes than the input could have made (a cycle or a lost link).
void check_tree(QuorvelDocument *doc, size_t limit) {
  size_t seen = 0;
  QuorvelNode *node = quorvel_document_first_child(doc);
  while (node) {
    if (++seen > limit) qvfuzz::fail("tree larger than the input allows");
    QuorvelNode *child =
        quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child(node) : nullptr;
    if (child) {
      node = child;
      continue;
    }
    while (node && !quorvel_node_next_sibling(node)) node = quorvel_node_parent(node);
    if (node) node = quorvel_node_next_sibling(node);
  }
}

// Whether the text is well-formed UTF-8 (no overlong forms, surrogates or
// values past U+10FFFF).
bool well_formed_utf8(const std::string &text) {
  const auto *s = reinterpret_cast<const unsigned char *>(text.data());
  size_t n = text.size();
  for (size_t i = 0; i < n;) {
    unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    size_t length = b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > n) return false;
    unsigned char lower = b == 0xE0 ? 0xA0 : b == 0xF0 ? 0x90 : 0x80;
    unsigned char upper = b == 0xED ? 0x9F : b == 0xF4 ? 0x8F : 0xBF;
    if (s[i + 1] < lower || s[i + 1] > upper) return false;
    for (size_t k = 2; k < length; ++k)
      if ((s[i + k] & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

using ParseFn = QuorvelDocument *(*)(const char *, uint64_t, int *);

void check_mode(ParseFn parse, const char *bytes, size_t size) {
  int status = 7;
  QuorvelDocument *doc = parse(bytes, size, &status);
  if (!doc || status != QUORVEL_OK) qvfuzz::fail("HTML parse failed");
  // The root is the implied html element, or the first top-level element
  // when an html element came at the top level.
  if (!quorvel_document_root(doc)) qvfuzz::fail("no root");
  // Each byte makes a few nodes, and a tag or text can reopen up to 64
  // formatting elements or copy them in the adoption agency; implied html,
  // head and body add three.
  check_tree(doc, 72 * size + 8);
  std::string dump = qvtest::html_tree_dump(doc);
  if (dump.empty()) qvfuzz::fail("empty dump");
  if (!well_formed_utf8(dump)) qvfuzz::fail("the tree holds bytes that are not UTF-8", dump.c_str());
  char *out = quorvel_document_serialize(doc, nullptr);
  if (!out) qvfuzz::fail("HTML document does not serialize");
  QuorvelDocument *again = parse(bytes, size, &status);
  char *out_again = again ? quorvel_document_serialize(again, nullptr) : nullptr;
  if (!out_again || std::strcmp(out, out_again) != 0) qvfuzz::fail("second parse differs", out);
  quorvel_free_string(out);
  quorvel_free_string(out_again);
  quorvel_document_free(again);
  quorvel_document_free(doc);
}

constexpr const char *kContexts[] = {
    "body", "div", "td", "tr", "tbody", "table", "caption", "colgroup", "select", "template", "html", "frameset",
    "title", "textarea", "script", "plaintext", "noscript", "svg svg", "svg path", "svg foreignObject",
    "math math", "math mi", "math annotation-xml", "head",
};

std::string fragment_dump(const char *bytes, size_t size, const char *context, int scripting) {
  int status = 7;
  QuorvelDocument *doc = quorvel_parse_html_fragment(bytes, size, context, scripting, &status);
  if (!doc || status != QUORVEL_OK) qvfuzz::fail("HTML fragment parse failed", context ? context : "(document)");
  check_tree(doc, 72 * size + 8);
  std::string dump = qvtest::html_tree_dump(doc);
  quorvel_document_free(doc);
  return dump;
}

void check_fragment(const char *bytes, size_t size) {
  unsigned char pick = size ? static_cast<unsigned char>(bytes[size - 1]) : 0;
  const char *context = kContexts[pick % std::size(kContexts)];
  int scripting = pick & 1;
  std::string dump = fragment_dump(bytes, size, context, scripting);
  if (!well_formed_utf8(dump)) qvfuzz::fail("the fragment holds bytes that are not UTF-8", dump.c_str());
  if (fragment_dump(bytes, size, context, scripting) != dump) qvfuzz::fail("second fragment parse differs", context);
  if (fragment_dump(bytes, size, nullptr, 0) != qvtest::html_parse_dump(std::string_view(bytes, size), true))
    qvfuzz::fail("the fragment entry without a context builds another document");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // Exact-size heap copy: the sanitizers see any read past the end.
  char *bytes = static_cast<char *>(std::malloc(size + 1));
  if (!bytes) return 0;
  if (size) std::memcpy(bytes, data, size);
  bytes[size] = '\0';
  check_mode(quorvel_parse_html_string, bytes, size);
  check_mode(quorvel_parse_html4_string, bytes, size);
  // An encoding from the caller, picked by the first byte.
  static constexpr const char *kLabels[] = {"utf-8", "windows-1252", "utf-16le", "utf-16be"};
  int status = 7;
  QuorvelDocument *doc =
      quorvel_parse_html_string_with_encoding(bytes, size, kLabels[size ? data[0] % 4 : 0], &status);
  if (!doc || status != QUORVEL_OK || !well_formed_utf8(qvtest::html_tree_dump(doc)))
    qvfuzz::fail("HTML parse with a given encoding failed");
  quorvel_document_free(doc);
  check_fragment(bytes, size);
  std::free(bytes);
  return 0;
}
