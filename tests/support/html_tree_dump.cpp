// The html5lib-format tree dump, an iterative walk over public getters.
#include "support/html_tree_dump.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace qvtest {

namespace {

constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
constexpr std::string_view kMathNamespace = "http://www.w3.org/1998/Math/MathML";

// A null getter result becomes empty text, because building a std::string from a null pointer is
// undefined.
std::string or_empty(const char *text) { return text ? text : ""; }

// Concatenation by appending (g++ 12 warns falsely on chains of operator+).
template <typename... Parts>
std::string cat(const Parts &...parts) {
  std::string out;
  (out.append(parts), ...);
  return out;
}

// Depth 0 puts the text right after the bar and space, and each level adds two spaces, so depth 2
// gives four.
void line(std::string &out, int depth, const std::string &text) {
  out += "| ";
  out.append(static_cast<size_t>(depth) * 2, ' ');
  out += text;
  out += '\n';
}

// An SVG circle gives <svg circle>; a null URI or one outside the two namespaces above gives the
// bare name.
std::string element_tag(QuorvelElement *element) {
  std::string name = or_empty(quorvel_element_name(element));
  const char *uri = quorvel_element_namespace(element);
  if (uri && std::string_view(uri) == kSvgNamespace) return cat("<svg ", name, ">");
  if (uri && std::string_view(uri) == kMathNamespace) return cat("<math ", name, ">");
  return cat("<", name, ">");
}

void attributes(std::string &out, int depth, QuorvelElement *element) {
  // Names and values are copied out first because the element's own list keeps its order; only the
  // copies are sorted, by byte value.
  std::vector<std::pair<std::string, std::string>> list;
  for (QuorvelAttribute *a = quorvel_element_get_first_attribute(element); a; a = quorvel_attribute_next(a))
    list.emplace_back(or_empty(quorvel_attribute_get_name(a)), or_empty(quorvel_attribute_get_value(element, a)));
  std::stable_sort(list.begin(), list.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
  for (const auto &[name, value] : list) line(out, depth, cat(name, "=\"", value, "\""));
}

void node_line(std::string &out, int depth, QuorvelNode *node) {
  switch (quorvel_node_get_type(node)) {
    case QUORVEL_NODE_ELEMENT: {
      QuorvelElement *element = quorvel_node_as_element(node);
      line(out, depth, element_tag(element));
      // Attributes sit one level below their element, the same depth its children get, and come
      // before them because the walk descends only after this call.
      attributes(out, depth + 1, element);
      break;
    }
    case QUORVEL_NODE_TEXT:
      line(out, depth, cat("\"", or_empty(quorvel_text_node_get_content(node)), "\""));
      break;
    case QUORVEL_NODE_COMMENT:
      line(out, depth, cat("<!-- ", or_empty(quorvel_comment_node_get_content(node)), " -->"));
      break;
    case QUORVEL_NODE_CDATA:
      line(out, depth, cat("<![CDATA[", or_empty(quorvel_cdata_node_get_content(node)), "]]>"));
      break;
    case QUORVEL_NODE_PI: {
      std::string data = or_empty(quorvel_pi_node_get_data(node));
      // The space belongs to the data, so an instruction without data is written as <?target>.
      line(out, depth, cat("<?", or_empty(quorvel_pi_node_get_target(node)), data.empty() ? "" : " ", data, ">"));
      break;
    }
    default:
      // A kind without a case above still leaves a line with its number, so it shows up in a dump
      // instead of vanishing.
      line(out, depth, cat("<node kind ", std::to_string(quorvel_node_get_type(node)), ">"));
  }
}

}  // namespace

std::string html_tree_dump(QuorvelDocument *doc) {
  std::string out;
  if (QuorvelDoctypeRecord *doctype = quorvel_document_internal_subset(doc)) {
    std::string text = cat("<!DOCTYPE ", or_empty(quorvel_doctype_get_name(doctype)));
    const char *public_id = quorvel_doctype_get_public_id(doctype);
    const char *system_id = quorvel_doctype_get_system_id(doctype);
    // One identifier is enough to write both, the absent one as "". A system identifier of x alone
    // gives <!DOCTYPE html "" "x">, which keeps the two positions distinct.
    if (public_id || system_id) text += cat(" \"", or_empty(public_id), "\" \"", or_empty(system_id), "\"");
    text += ">";
    line(out, 0, text);
  }
  // Depth-first with an explicit stack of next siblings.
  std::vector<QuorvelNode *> pending;
  // Depth equals the number of entries in pending, since each descent pushes one and each pop
  // takes one level off.
  int depth = 0;
  QuorvelNode *node = quorvel_document_first_child(doc);
  while (node || !pending.empty()) {
    if (!node) {
      // The popped entry can itself be null when the parent was a last child; the loop then pops
      // again, climbing one level per turn until a sibling turns up or the stack is empty.
      node = pending.back();
      pending.pop_back();
      --depth;
      continue;
    }
    node_line(out, depth, node);
    QuorvelNode *child =
        quorvel_node_get_type(node) == QUORVEL_NODE_ELEMENT ? quorvel_node_first_child(node) : nullptr;
    if (child) {
      // The sibling is pushed even when null, so that every descent has a matching pop. For
      // <a><b/></a><c/>, entering b saves c; after b the null sibling pops c and depth returns
      // from 1 to 0.
      pending.push_back(quorvel_node_next_sibling(node));
      ++depth;
      node = child;
    } else {
      node = quorvel_node_next_sibling(node);
    }
  }
  return out;
}

std::string html_parse_dump(std::string_view input, bool html5) {
  // The starting 99 appears in the returned text if the parser gives NULL without writing a
  // status.
  int status = 99;
  QuorvelDocument *doc = html5 ? quorvel_parse_html_string(input.data(), input.size(), &status)
                               : quorvel_parse_html4_string(input.data(), input.size(), &status);
  if (!doc) return cat("<no document, status ", std::to_string(status), ">");
  // The dump holds its own copies of all text, so the document can be freed before returning.
  std::string out = html_tree_dump(doc);
  quorvel_document_free(doc);
  return out;
}

std::string html_fragment_dump(std::string_view input, const char *context, bool scripting) {
  int status = 99;
  QuorvelDocument *doc = quorvel_parse_html_fragment(input.data(), input.size(), context, scripting ? 1 : 0, &status);
  if (!doc) return cat("<no document, status ", std::to_string(status), ">");
  std::string out = html_tree_dump(doc);
  quorvel_document_free(doc);
  return out;
}

}  // namespace qvtest
