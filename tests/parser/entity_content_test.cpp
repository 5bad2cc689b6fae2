// Entity references in content whose replacement text holds markup: the
// text is parsed as content where the reference stands. Expected trees and
// verdicts are those of xmllint --noent on the same documents.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/records/attribute.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/records/element.h"
#include "core/records/leaf.h"
#include "core/records/node.h"
#include "support/alloc_failure.h"

namespace {

// A compact picture of a subtree: name(children) for elements with
// [name=value] for attributes, "text", {cdata}, <!comment>, <?pi data>.
void dump(const QuorvelNode *node, std::string &out) {
  switch (node->kind) {
    case QUORVEL_NODE_ELEMENT: {
      auto *element = reinterpret_cast<const QuorvelElement *>(node);
      out += element_local_name(element);
      for (QuorvelAttribute *a = attribute_first(element); a; a = attribute_next(a)) {
        out += std::string("[") + a->name + "=" +
               quorvel_attribute_get_value(const_cast<QuorvelElement *>(element), a) + "]";
      }
      out += "(";
      for (QuorvelNode *child = quorvel_node_first_child_internal(node); child;
           child = quorvel_node_get_next_sibling(child))
        dump(child, out);
      out += ")";
      break;
    }
    case QUORVEL_NODE_TEXT:
      out += "\"" + std::string(quorvel_text_get_content(reinterpret_cast<const QuorvelTextRecord *>(node))) + "\"";
      break;
    case QUORVEL_NODE_CDATA:
      out += "{" + std::string(reinterpret_cast<const QuorvelCdataRecord *>(node)->content) + "}";
      break;
    case QUORVEL_NODE_COMMENT:
      out += "<!" + std::string(reinterpret_cast<const QuorvelCommentRecord *>(node)->content) + ">";
      break;
    case QUORVEL_NODE_PI: {
      auto *pi = reinterpret_cast<const QuorvelPiRecord *>(node);
      out += std::string("<?") + pi->target + " " + (pi->data ? pi->data : "") + ">";
      break;
    }
    default:
      out += "?";
  }
}

std::string tree_of(const std::string &text, std::string *error) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  if (!doc) {
    *error = quorvel_last_error() ? quorvel_last_error() : "";
    return "ERROR";
  }
  std::string out;
  dump(&quorvel_document_root(doc)->header, out);
  quorvel_document_free(doc);
  return out;
}

struct Case {
  const char *subset;    // the internal subset
  const char *body;      // the document element
  const char *expected;  // the tree, or "ERROR"
  const char *message;   // part of the error message, or NULL
};

// Each expected tree or verdict is xmllint --noent's for the document.
const Case kCases[] = {
    // Elements, text and references from an entity join the content.
    {"<!ENTITY e \"<b>x</b> &amp; y\">", "<r>a&e;c</r>", "r(\"a\"b(\"x\")\" & yc\")", nullptr},
    {"<!ENTITY e \"<b/>\">", "<r>&e;</r>", "r(b())", nullptr},
    {"<!ENTITY e \"<b k='v'>t</b>\">", "<r>&e;&e;</r>", "r(b[k=v](\"t\")b[k=v](\"t\"))", nullptr},
    // Nested entities, markup at every level, and a plain one inside.
    {"<!ENTITY a \"<b>&c;</b>\"><!ENTITY c \"<i>&d;</i>\"><!ENTITY d \"z\">", "<r>a&a;c</r>",
     "r(\"a\"b(i(\"z\"))\"c\")", nullptr},
    // Comments, processing instructions and CDATA sections.
    {"<!ENTITY e \"<!--c--><?p d?><![CDATA[x<y]]>\">", "<r>&e;</r>", "r(<!c><?p d>{x<y})", nullptr},
    // Character references in the value are replaced when the entity is
    // declared: &#38;#60; leaves &#60; (a '<' character), &#60; leaves '<'
    // (markup, here an unfinished tag), &#38;amp; leaves &amp;.
    {"<!ENTITY e \"&#38;#60;\">", "<r>a&e;c</r>", "r(\"a<c\")", nullptr},
    {"<!ENTITY e \"&#38;amp;\">", "<r>a&e;c</r>", "r(\"a&c\")", nullptr},
    {"<!ENTITY e \"&#60;b/>\">", "<r>a&e;c</r>", "r(\"a\"b()\"c\")", nullptr},
    {"<!ENTITY e \"&#60;\">", "<r>a&e;c</r>", "ERROR", "Entity 'e' failed to parse"},
    // Plain entities are unchanged.
    {"<!ENTITY e \"plain\">", "<r>a&e;c</r>", "r(\"aplainc\")", nullptr},
    {"<!ENTITY e \"&#169;\">", "<r>a&e;c</r>", "r(\"a\xC2\xA9" "c\")", nullptr},
    // The replacement text must be balanced.
    {"<!ENTITY e \"<b>\">", "<r>a&e;c</b></r>", "ERROR", "does not end in it"},
    {"<!ENTITY e \"</b>\">", "<r><b>a&e;c</r>", "ERROR", "closes an element started outside it"},
    // Recursion is refused.
    {"<!ENTITY e \"<b>&e;</b>\">", "<r>&e;</r>", "ERROR", "Entity 'e' refers to itself"},
    {"<!ENTITY e \"&f;\"><!ENTITY f \"x&e;\">", "<r>&e;</r>", "ERROR", "refers to itself"},
    // No '<' may come from an entity in an attribute value.
    {"<!ENTITY e \"<b>\">", "<r x=\"&e;\"/>", "ERROR", "'<' in the text of entity 'e'"},
    {"<!ENTITY e \"&#60;\">", "<r x=\"&e;\"/>", "ERROR", "'<' in the text of entity 'e'"},
    {"<!ENTITY e \"x\"><!ENTITY f \"&e;<\">", "<r x=\"&f;\"/>", "ERROR", "'<' in the text of entity 'f'"},
    {"<!ENTITY e \"&f;\"><!ENTITY f \"&e;\">", "<r x=\"&e;\"/>", "ERROR", "refers to itself"},
    // In an attribute value too, a character reference in the value is
    // replaced first: &#38;#60; leaves the reference &#60; (a '<'), and
    // &#38;name; a reference to the entity.
    {"<!ENTITY e \"&#38;#60;\">", "<r x=\"&e;\"/>", "r[x=<]()", nullptr},
    {"<!ENTITY e \"&#38;amp;\">", "<r x=\"&e;\"/>", "r[x=&]()", nullptr},
    {"<!ENTITY e \"a&#38;f;b\"><!ENTITY f \"v\">", "<r x=\"&e;\"/>", "r[x=avb]()", nullptr},
    {"<!ENTITY e \"a&#38;f;b\"><!ENTITY f \"v\">", "<r>&e;</r>", "r(\"avb\")", nullptr},
    // The same entity in an attribute and in content.
    {"<!ENTITY e \"v\">", "<r x=\"&e;\">&e;</r>", "r[x=v](\"v\")", nullptr},
};

TEST(EntityContent, TreesAndVerdictsMatchXmllint) {
  for (const Case &c : kCases) {
    std::string document = std::string("<!DOCTYPE r [") + c.subset + "]>" + c.body;
    std::string error;
    EXPECT_EQ(tree_of(document, &error), c.expected) << document;
    if (c.message) {
      EXPECT_NE(error.find(c.message), std::string::npos) << document << " -> " << error;
    }
  }
}

TEST(EntityContent, ErrorsPointAtTheReference) {
  std::string error;
  const std::string document = "<!DOCTYPE r [<!ENTITY e \"<b>\">]>\n<r>ab&e;</r>";
  ASSERT_EQ(tree_of(document, &error), "ERROR");
  int line = 0, column = 0;
  quorvel_last_error_position(&line, &column);
  EXPECT_EQ(line, 2);
  EXPECT_EQ(column, 6);
}

// Recovery closes elements an end tag skips over, but not past the start
// of the entity the end tag stands in.
TEST(EntityContent, RecoveryDoesNotCloseElementsOutsideTheEntity) {
  const char *const documents[] = {
      "<!DOCTYPE r [<!ENTITY e \"<i></r>\">]><r><b>&e;</b></r>",
      "<!DOCTYPE r [<!ENTITY e \"<i><j></b>\">]><r><b>&e;</b></r>",
  };
  for (const char *text : documents) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string_flags(text, std::strlen(text), QUORVEL_PARSE_RECOVER, &status);
    EXPECT_EQ(doc, nullptr) << text;
    EXPECT_NE(std::string(quorvel_last_error()).find("closes an element started outside it"), std::string::npos)
        << text;
    quorvel_document_free(doc);
  }
  const char *text = "<!DOCTYPE r [<!ENTITY e \"<i><j></i>x\">]><r>&e;</r>";
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string_flags(text, std::strlen(text), QUORVEL_PARSE_RECOVER, &status);
  ASSERT_NE(doc, nullptr);
  std::string out;
  dump(&quorvel_document_root(doc)->header, out);
  EXPECT_EQ(out, "r(i(j())\"x\")");
  quorvel_document_free(doc);
}

// Nested entities each multiplying their content: refused once the
// document's expansion budget is spent, and quickly.
TEST(EntityContent, BillionLaughsWithMarkupIsRefused) {
  std::string subset = "<!ENTITY l0 \"<b>lol</b>\">";
  for (int i = 1; i <= 9; ++i) {
    subset += "<!ENTITY l" + std::to_string(i) + " \"";
    for (int j = 0; j < 10; ++j) subset += "&l" + std::to_string(i - 1) + ";";
    subset += "\">";
  }
  std::string error;
  EXPECT_EQ(tree_of("<!DOCTYPE r [" + subset + "]><r>&l9;</r>", &error), "ERROR");
  EXPECT_NE(error.find("Entity expansion exceeds the limit"), std::string::npos) << error;
}

TEST(EntityContent, NestingBeyondTheLimitIsRefused) {
  std::string subset = "<!ENTITY e0 \"<b/>\">";
  for (int i = 1; i <= 12; ++i)
    subset += "<!ENTITY e" + std::to_string(i) + " \"<i>&e" + std::to_string(i - 1) + ";</i>\">";
  std::string error;
  EXPECT_EQ(tree_of("<!DOCTYPE r [" + subset + "]><r>&e12;</r>", &error), "ERROR");
  EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
  EXPECT_EQ(tree_of("<!DOCTYPE r [" + subset + "]><r>&e8;</r>", &error),
            "r(i(i(i(i(i(i(i(i(b())))))))))");
}

// Many references to one entity in a text run make one text node, built
// without copying the text once per reference.
TEST(EntityContent, LongRunsOfReferencesJoinIntoOneText) {
  std::string body = "<r>";
  for (int i = 0; i < 20000; ++i) body += "&e;";
  body += "</r>";
  std::string error;
  std::string tree = tree_of("<!DOCTYPE r [<!ENTITY e \"&#38;#60;\">]>" + body, &error);
  EXPECT_EQ(tree, "r(\"" + std::string(20000, '<') + "\")");
}

TEST(EntityContent, SurvivesAllocationFailures) {
  const std::string document =
      "<!DOCTYPE r [<!ENTITY e \"<b>x&f;</b> &amp; y\"><!ENTITY f \"<i/>z\"><!ENTITY g \"v&#38;#38;w\">]>"
      "<r k=\"&g;\">a&e;c&e;</r>";
  long points = qvtest::run_with_alloc_failures([&](long failing) {
    int status = 0;
    QuorvelDocument *doc = quorvel_parse_string(document.data(), document.size(), &status);
    if (failing == 0) {
      ASSERT_NE(doc, nullptr);
      std::string out;
      dump(&quorvel_document_root(doc)->header, out);
      EXPECT_EQ(out, "r[k=v&w](\"a\"b(\"x\"i()\"z\")\" & yc\"b(\"x\"i()\"z\")\" & y\")");
    }
    quorvel_document_free(doc);
  });
  EXPECT_GT(points, 5);
}

}  // namespace
