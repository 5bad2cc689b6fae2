// The normalised form of a serialized result, parsed with libxml2 (an
// independent reader, so that this library's parser judges nothing of its
// own output).
#include "markup_normalise.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>

#ifdef QUORVEL_HAVE_LIBXML2
#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#endif

namespace xslttest {

namespace {

// Only these four characters count as white space. The bytes of a no-break space do not, so one
// stays in the text and shows up as a difference.
bool xml_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Runs of white space become one space; none at either end.
std::string collapsed(const std::string &text) {
  std::string out;
  // A run of white space is only remembered here and is written when the next other character
  // arrives, so a run at the end never reaches the output. A run at the start is dropped because
  // out is still empty: "  a \n b " becomes "a b".
  bool space = false;
  for (char c : text) {
    if (xml_space(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word(char c) { return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether a word is a generated identifier: "id" then digits (optionally
// "idm" then digits) or "d" digits "e" digits.
bool generated_word(const std::string &word) {
  // The position is shared with the lambda below, which moves it past a run of digits and reports
  // whether there was at least one.
  size_t at = 0;
  auto digits = [&]() {
    size_t start = at;
    while (at < word.size() && is_digit(word[at])) ++at;
    return at > start;
  };
  // The whole word has to fit: "id12" and "idm12" pass, while "id" (no digits) and "id12x"
  // (something left over) do not.
  if (word.rfind("id", 0) == 0) {
    at = word.size() > 2 && word[2] == 'm' ? 3 : 2;
    return digits() && at == word.size();
  }
  // Reads the first character without a length check, so the word must not be empty; renamed()
  // passes words of at least one character.
  if (word[0] != 'd') return false;
  at = 1;
  if (!digits() || at >= word.size() || word[at] != 'e') return false;
  ++at;
  return digits() && at == word.size();
}

// Replaces every generated identifier by "GEN" and its rank of first
// appearance in this output.
class GeneratedIds {
 public:
  // Copies the text, testing each maximal run of ASCII letters and digits as one word. Punctuation
  // ends a word, so "#id7" becomes "#GEN1", while "grid7" is a single word and stays as it is.
  std::string renamed(const std::string &text) {
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
      if (!is_word(text[i])) {
        out += text[i++];
        continue;
      }
      size_t start = i;
      while (i < text.size() && is_word(text[i])) ++i;
      std::string word = text.substr(start, i - start);
      if (!generated_word(word)) {
        out += word;
        continue;
      }
      // emplace leaves an existing entry alone, so a repeated identifier keeps its first rank. The
      // size is read before the insertion, which makes the first rank 1.
      auto found = ranks_.emplace(word, ranks_.size() + 1).first;
      out.append("GEN").append(std::to_string(found->second));
    }
    return out;
  }

 private:
  // Kept between calls, so an identifier in an attribute and a later reference to it get the same
  // number. Each output needs its own object, or the ranks of one would shift those of the other.
  std::map<std::string, size_t> ranks_;
};

#ifdef QUORVEL_HAVE_LIBXML2

const char *text_of(const xmlChar *text) { return text ? reinterpret_cast<const char *>(text) : ""; }

// Gives "{uri}local", or the bare local name without a namespace. The prefix is left out, so
// results that differ only in prefixes compare equal.
std::string qualified(const xmlNode *node) {
  std::string name = text_of(node->name);
  if (!node->ns || !node->ns->href || !*node->ns->href) return name;
  std::string full("{");
  full.append(text_of(node->ns->href)).append("}").append(name);
  return full;
}

// libxml2 holds an attribute's value as a list of child nodes, so the pieces are joined. An
// attribute with no children gives an empty string.
std::string attribute_value(const xmlAttr *attribute) {
  std::string value;
  for (const xmlNode *child = attribute->children; child; child = child->next)
    if (child->content) value += text_of(child->content);
  return value;
}

std::string start_line(const xmlNode *element, GeneratedIds &ids) {
  std::vector<std::pair<std::string, std::string>> attributes;
  // The cast works because xmlAttr and xmlNode begin with the same fields up to ns, and
  // qualified() reads only name and ns.
  for (const xmlAttr *a = element->properties; a; a = a->next)
    attributes.emplace_back(qualified(reinterpret_cast<const xmlNode *>(a)), collapsed(attribute_value(a)));
  // Sorting has to come before renaming, since ranks are handed out in the order identifiers are
  // seen. Otherwise the same attributes in another order would get different numbers.
  std::sort(attributes.begin(), attributes.end());
  std::string line("<");
  line.append(qualified(element));
  for (const auto &[name, value] : attributes) line.append(" ").append(name).append("=\"").append(ids.renamed(value)).append("\"");
  return line.append(">");
}

// The tree walked without recursion: element starts, texts and the like
// on the way down, element ends on the way up. Adjacent texts join first.
void walk(const xmlNode *top, GeneratedIds &ids, std::vector<std::string> &lines) {
  std::string pending;
  // Ends the current stretch of text. A stretch of white space alone gives no line, so indentation
  // between elements does not count.
  auto flush = [&]() {
    std::string text = collapsed(pending);
    if (!text.empty()) lines.push_back(std::string("text ").append(ids.renamed(text)));
    pending.clear();
  };
  const xmlNode *node = top;
  while (node) {
    switch (node->type) {
      case XML_ELEMENT_NODE:
        flush();
        lines.push_back(start_line(node, ids));
        break;
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        pending += text_of(node->content);
        break;
      case XML_COMMENT_NODE:
        flush();
        // Identifiers inside comments and processing instructions are not renamed and take no
        // rank.
        lines.push_back(std::string("comment ").append(collapsed(text_of(node->content))));
        break;
      case XML_PI_NODE:
        flush();
        lines.push_back(std::string("pi ").append(text_of(node->name)).append(" ").append(collapsed(text_of(node->content))));
        break;
      default:
        break;
    }
    // An element without child nodes gets its start line only. End lines are written below, while
    // climbing from a last child to its parent.
    if (node->type == XML_ELEMENT_NODE && node->children) {
      node = node->children;
      continue;
    }
    // Climbs until a node with a next sibling is found, closing each element left behind. Reaching
    // the document node ends the walk. Text still pending is flushed before the end line, so it
    // stays inside its element.
    while (node && !node->next) {
      node = node->parent;
      if (!node || node->type != XML_ELEMENT_NODE) return flush();
      flush();
      lines.push_back(std::string("</").append(qualified(node)).append(">"));
    }
    if (node) node = node->next;
  }
  flush();
}

#endif

}  // namespace

std::vector<std::string> normalised_markup(const std::string &text, bool html, std::string *error) {
  std::vector<std::string> lines;
#ifdef QUORVEL_HAVE_LIBXML2
  const int size = static_cast<int>(text.size());
  // HTML is read as UTF-8, while for XML the parser works out the encoding from the text itself.
  // The options keep libxml2 off the network and stop it printing; the complaint is fetched
  // through xmlGetLastError() instead.
  xmlDocPtr doc = html ? htmlReadMemory(text.data(), size, nullptr, "UTF-8",
                                        HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET)
                       : xmlReadMemory(text.data(), size, nullptr, nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR |
                                                                              XML_PARSE_NOWARNING);
  if (!doc) {
    if (error) {
      const xmlError *last = xmlGetLastError();
      *error = last && last->message ? last->message : "it does not parse";
    }
    return lines;
  }
  GeneratedIds ids;
  // Walks start at elements, so a document type or a comment before the first element gives no
  // line.
  for (const xmlNode *top = doc->children; top; top = top->next)
    if (top->type == XML_ELEMENT_NODE) walk(top, ids, lines);
  xmlFreeDoc(doc);
#else
  (void)text;
  (void)html;
  // Callers need to look at the error, because two empty results count as equal in
  // markup_differences().
  if (error) *error = "libxml2 was not found when the tests were built";
#endif
  return lines;
}

std::string markup_differences(const std::vector<std::string> &expected, const std::vector<std::string> &actual,
                               size_t limit) {
  // A longest common subsequence over the lines, kept small by trimming the
  // common head and tail first.
  size_t head = 0;
  while (head < expected.size() && head < actual.size() && expected[head] == actual[head]) ++head;
  // The head is subtracted from both sizes so that no line is counted in both head and tail. With
  // "a a" against "a", the head takes one line and the tail none.
  size_t tail = 0;
  while (tail < expected.size() - head && tail < actual.size() - head &&
         expected[expected.size() - 1 - tail] == actual[actual.size() - 1 - tail])
    ++tail;
  const size_t n = expected.size() - head - tail, m = actual.size() - head - tail;
  if (n == 0 && m == 0) return "";
  // The table below needs about n * m four-byte cells, so this limit holds it near 64 MiB. Beyond
  // that only the first differing pair is shown.
  if (n * m > 16u * 1024 * 1024)
    return "the outputs part from line " + std::to_string(head) + " on:\n- " +
           (n ? expected[head] : std::string("(end)")).substr(0, 200) + "\n+ " +
           (m ? actual[head] : std::string("(end)")).substr(0, 200) + "\n";
  // common[i][j] is the length of the longest common subsequence of the lines from i and from j
  // on. It is filled from the end, and the extra row and column of zeros stand for an exhausted
  // side.
  std::vector<std::vector<uint32_t>> common(n + 1, std::vector<uint32_t>(m + 1, 0));
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;)
      common[i][j] = expected[head + i] == actual[head + j] ? common[i + 1][j + 1] + 1
                                                            : std::max(common[i + 1][j], common[i][j + 1]);
  std::string report;
  size_t shown = 0, i = 0, j = 0, total = 0;
  // Counts every difference but writes only the first `limit`. The number in brackets is a
  // zero-based index into the full list, of actual for '+' and of expected for '-'.
  auto note = [&](char sign, size_t line, const std::string &text) {
    ++total;
    if (shown++ < limit)
      report.append(1, sign).append(" [").append(std::to_string(line)).append("] ").append(text.substr(0, 200)).append("\n");
  };
  while (i < n || j < m) {
    // Follows the table from the start. For expected "a b" and actual "b c", common[1][0] is 1 and
    // common[0][1] is 0, so "- a" is noted, b is matched and "+ c" follows. On a tie the '+' line
    // comes first. Testing i == n before the comparison avoids reading past the last row.
    if (i < n && j < m && expected[head + i] == actual[head + j]) {
      ++i;
      ++j;
    } else if (j < m && (i == n || common[i][j + 1] >= common[i + 1][j])) {
      note('+', head + j, actual[head + j]);
      ++j;
    } else {
      note('-', head + i, expected[head + i]);
      ++i;
    }
  }
  return std::to_string(total) + " differing lines (- expected, + actual):\n" + report;
}

}  // namespace xslttest
