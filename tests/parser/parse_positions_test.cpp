// Every position the parsers report, held against a recorded listing: byte
// offsets, lines and columns of every node, the message, line and column of
// every failure and the diagnostics of recovery, over inputs that put line
// feeds, carriage returns and markup in every place where the parser reads
// or overwrites them, through each entry point. The listing is
// tests/data/parse_positions.txt; a run that differs writes what it saw to
// parse_positions.actual.txt in the test's temporary directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

const char *node_name(QuorvelNode *node) {
  switch (quorvel_node_get_type(node)) {
    case QUORVEL_NODE_ELEMENT:
      return quorvel_element_get_name(quorvel_node_as_element(node));
    case QUORVEL_NODE_PI:
      return quorvel_pi_node_get_target(node);
    case QUORVEL_NODE_ENTITY_REF:
      return quorvel_entity_ref_node_name(node);
    default:
      return "";
  }
}

// One line per node in document order, indented by depth: kind, name, byte
// offset, line, column and second column.
void list_nodes(QuorvelDocument *doc, std::string &out) {
  std::vector<std::pair<QuorvelNode *, int>> stack;
  std::vector<QuorvelNode *> top;
  for (QuorvelNode *n = quorvel_document_first_child(doc); n; n = quorvel_node_next_sibling(n)) top.push_back(n);
  for (auto it = top.rbegin(); it != top.rend(); ++it) stack.push_back({*it, 0});
  while (!stack.empty()) {
    auto [node, depth] = stack.back();
    stack.pop_back();
    QuorvelSourcePosition pos;
    quorvel_node_source_position(node, &pos);
    out += std::string(static_cast<size_t>(depth) * 2, ' ') + std::to_string(quorvel_node_get_type(node)) + " " +
           node_name(node) + " @" + std::to_string(quorvel_node_byte_offset(node)) + " " + std::to_string(pos.line) +
           ":" + std::to_string(pos.column) + ":" + std::to_string(pos.column2) + " line " +
           std::to_string(quorvel_node_line(node)) + "\n";
    std::vector<QuorvelNode *> children;
    for (QuorvelNode *c = quorvel_node_first_child(node); c; c = quorvel_node_next_sibling(c)) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, depth + 1});
  }
}

// The outcome of one parse: status, the tree's positions or the failure's
// message and position, and the diagnostics.
std::string outcome(QuorvelDocument *raw, int status) {
  DocPtr doc(raw);
  std::string out = "status " + std::to_string(status) + "\n";
  if (!doc) {
    int line = -1, column = -1;
    quorvel_last_error_position(&line, &column);
    const char *message = quorvel_last_error();
    out += std::string("error ") + (message ? message : "(none)") + " at " + std::to_string(line) + ":" +
           std::to_string(column) + "\n";
    return out;
  }
  list_nodes(doc.get(), out);
  for (long i = 0; i < quorvel_document_parse_diag_count(doc.get()); ++i) {
    int code = 0;
    char message[300];
    quorvel_document_parse_diag(doc.get(), static_cast<size_t>(i), &code, message, sizeof message);
    out += "diag " + std::to_string(code) + " " + message + "\n";
  }
  return out;
}

// Each entry point the positions can differ through.
std::string every_entry_point(const std::string &text) {
  std::string out;
  int status = 99;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  out += "-- string\n" + outcome(doc, status);
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  doc = quorvel_parse_string_inplace(buffer.data(), text.size(), &status);
  out += "-- inplace\n" + outcome(doc, status);
  QuorvelParseOptions recover{0, -1, 0, 1};
  doc = quorvel_parse_string_ex(text.data(), text.size(), &recover, &status);
  out += "-- recover\n" + outcome(doc, status);
  unsigned flags = QUORVEL_PARSE_KEEP_ENTITY_REFS | QUORVEL_PARSE_DROP_BLANK_TEXT | QUORVEL_PARSE_DTD_DEFAULTS;
  doc = quorvel_parse_string_flags(text.data(), text.size(), flags, &status);
  out += "-- flags\n" + outcome(doc, status);
  doc = quorvel_parse_string_with_encoding(text.data(), text.size(), &status);
  out += "-- encoding\n" + outcome(doc, status);
  return out;
}

// A larger document: more than 32 elements (hashed position lookups), line
// feeds after names, in attribute values and between attributes, carriage
// returns, comments, instructions and references spread over many lines.
std::string generated_document() {
  std::string out = "<?xml version=\"1.0\"?>\r\n<!DOCTYPE root [\n<!ENTITY e 'ent\nity'>\n]>\n<root>\n";
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) & 0x7FFF;
  };
  int open = 0;
  for (int i = 0; i < 400; ++i) {
    switch (next() % 9) {
      case 0:
        out += std::string("<item") + (next() % 2 ? "\n" : " ") + "a='" + std::to_string(i) + "'>";
        ++open;
        break;
      case 1:
        if (open > 0) {
          --open;
          out += "</item>";
        }
        break;
      case 2:
        out += "text &e; &amp; more\r\n";
        break;
      case 3:
        out += "<!-- comment\n" + std::to_string(i) + " -->";
        break;
      case 4:
        out += "<?target" + std::string(next() % 2 ? "\n" : " ") + "data " + std::to_string(i) + "?>";
        break;
      case 5:
        out += "<empty\n\tx\n=\n\"v\r\nw\"\n/>";
        break;
      case 6:
        out += "<![CDATA[\nraw <" + std::to_string(i) + "> \r]]>";
        break;
      case 7:
        out += "\n\n   \r";
        break;
      default:
        out += "<n:leaf xmlns:n='urn:" + std::to_string(i) + "'\n/>";
    }
  }
  for (; open > 0; --open) out += "</item\n>";
  out += "</root>\n<!-- end -->\n";
  return out;
}

}  // namespace

// Inputs in the spirit of the W3C conformance files: well-formed and broken,
// with line feeds wherever the syntax allows them.
TEST(ParsePositions, MatchTheRecordedListing) {
  const std::vector<std::string> inputs = {
      "<r>\n  <item>t</item>\n</r>",
      "<?xml version=\"1.0\"?>\n<!-- c -->\n<r\n a='1'\n b = \"2\"\n>\n<x\n/>\n<?pi\ndata?>\n<?pi2 d?>\n</r>\n"
      "<!-- after -->\n",
      "<r>\r\n<a>x\r\ny</a>\r<b\r\nc='1'/>\r\n</r>",
      "\xEF\xBB\xBF<r>\n<a/></r>",
      "<!DOCTYPE r [\n<!ENTITY e \"v\">\n<!ATTLIST r d CDATA 'x'>\n]>\n<r>&e;\n<a t='&e;'/>&amp;\n</r>",
      "<r><![CDATA[\na\r\nb]]>\n<c/></r>",
      "<p:r xmlns:p='u'\n xmlns='d'>\n<p:a\n/><b:c xmlns:b='v'></x:c></p:r>",
      "<r>\n\t<a\n\tb\n\t=\n\t'x\ny'\n\tc\t=\r\n'z'\n\t/>\n</r>",
      "<r>\n<a>\n</b>\n</r>",
      "<r\n a>",
      "<r>\n&",
      "<r><a b='1' b='2'/>\n<c d='1'\nd='2'/></r>",
      "\n\n<r>\n<",
      "text<r/>",
      "<r/>\n<s/>",
      "<r>\n<!-- x\n",
      "<r>\n<a>\n<b>\n</a>\n</c>\n<d>x < y</d>\n<e>",
      "<r>\n<a>\n",
      "<" + std::string(300, 'n') + "\n>\n<" + std::string(260, 'm') + "\nk='v'\n/>\n</" + std::string(300, 'n') +
          ">",
      std::string("\xFF\xFE<\0r\0>\0\n\0<\0a\0\n\0/\0>\0<\0/\0r\0>\0", 26),
      "<?xml version='1.0' encoding='latin1'?>\n<r>\xE9\n<a\n/></r>",
      "<!-- top -->\n<r/>\n<!-- tail -->\n\n",
      "<r a='&amp;\n&#10;' b='x&#x9;y'>&#65;\n&lt;x&gt;\n<s>&unknown;\n</s></r>",
      "<r>\n<a x='1' y='2' x='3'\n/></r>",
      "<r><a\n></a\n></r\n>",
      "<r>\n<a:b:c>\n</a:b:c></r>",
      "<r>\n</r>\n\ntrailing",
      "<?pi\n?>\n<r/>",
      "<r>\r\n\r\n<a>\r</a>\r\n</r>\r\n",
      generated_document(),
  };
  std::string actual;
  for (size_t i = 0; i < inputs.size(); ++i)
    actual += "== case " + std::to_string(i) + "\n" + every_entry_point(inputs[i]);

  std::ifstream file(std::string(QUORVEL_TEST_DATA_DIR) + "/parse_positions.txt", std::ios::binary);
  std::stringstream expected;
  expected << file.rdbuf();
  if (actual != expected.str()) {
    std::string path = ::testing::TempDir() + "parse_positions.actual.txt";
    std::ofstream(path, std::ios::binary) << actual;
    // Name the first line that differs.
    std::istringstream a(actual), e(expected.str());
    std::string line_a, line_e, section;
    int line = 0;
    while (true) {
      bool more_a = static_cast<bool>(std::getline(a, line_a));
      bool more_e = static_cast<bool>(std::getline(e, line_e));
      ++line;
      if (more_a && line_a.rfind("== ", 0) == 0) section = line_a;
      if (!more_a && !more_e) break;
      if (!more_a || !more_e || line_a != line_e) {
        ADD_FAILURE() << "listing differs at line " << line << " (" << section << "): expected \"" << line_e
                      << "\", got \"" << line_a << "\"; full listing in " << path;
        break;
      }
    }
  }
}
