// Patterns whose steps carry several predicates, predicates that read
// variables, and predicates split over lines: the step matcher decides them
// at the node itself, and must agree with what the pattern means.
//
// Template rules are checked against the pattern read as an expression
// (a node matches exactly when the expression, from the document, selects
// it); xsl:number count and from patterns, which may read local and global
// variables, are checked against xsltproc on generated documents.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "transform_run.h"
#include "xsltproc_oracle.h"

namespace {

using xslttest::cat;

class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  std::string document() {
    std::string body;
    for (int i = 0; i < 4; ++i) body += element(0);
    return cat({"<r>", body, "</r>"});
  }

  // One step with one to four predicates, the first of them sometimes a
  // number, written with spaces or line breaks between them. `variables`
  // lets the predicates read $v (a number) and $s (a string).
  std::string step(bool variables) {
    std::string text = pick({"a", "b", "c", "*", "*"});
    int count = 1 + below(4);
    for (int i = 0; i < count; ++i) {
      if (i) text += pick({"", " ", "\n   ", "\t"});
      // A number asks for a position: among the siblings that pass the
      // test for the first predicate, among those that pass the
      // predicates before it for a later one.
      if (below(i == 0 ? 5 : variables ? 1000 : 8) == 0) {
        text += cat({"[", pick({"1", "2", "3"}), "]"});
        continue;
      }
      // The position and the size, counted among the siblings that pass
      // the test (first predicate), or the predicates before (later).
      if (!variables && below(i == 0 ? 4 : 10) == 0) {
        text += cat({"[", pick({"position() = last()", "last() > 1", "position() != 1 and @x", "last()",
                                "position() = 2 or not(*)"}), "]"});
        continue;
      }
      text += cat({"[", predicate(variables), "]"});
    }
    return text;
  }

 private:
  std::mt19937 random_;

  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string pick(const std::vector<std::string> &list) {
    return list[static_cast<size_t>(below(static_cast<int>(list.size())))];
  }

  std::string predicate(bool variables) {
    std::vector<std::string> forms = {"@x",           "not(@y)",         "@x = 1",         "@y != 'v'",
                                      "node()",       "*",               "not(ancestor::b)", "@x > @y",
                                      "text() = 'w'", "@y = ']['",       "string-length(@y) = 1",
                                      "contains(@y, '[')"};
    if (variables) {
      forms.insert(forms.end(), {"@x = $v", "$v > 1", "@y = $s", "not(@y = $s) and $v != 0", "$v = 0"});
    }
    return pick(forms);
  }

  std::string element(int depth) {
    std::string name = pick({"a", "b", "c"});
    std::string attributes;
    if (below(3) < 2) attributes += cat({" x=\"", std::to_string(below(4)), "\""});
    if (below(3) == 0) attributes += cat({" y=\"", pick({"v", "w", "[", "]["}), "\""});
    std::string children;
    for (int i = depth < 4 ? below(5) : 0; i > 0; --i)
      children += below(3) ? element(depth + 1) : pick({"w", "v", "t"});
    return cat({"<", name, attributes, ">", children, "</", name, ">"});
  }
};

std::string escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    if (c == '\'') out += "&apos;";
    else if (c == '<') out += "&lt;";
    else if (c == '\n') out += "&#10;";
    else if (c == '\t') out += "&#9;";
    else out += c;
  }
  return out;
}

// Template rules: each line holds what the rules say of every element and
// what the expression selects, which must agree.
TEST(PatternPredicateChain, TemplateRulesMatchWhatTheirExpressionSelects) {
  for (unsigned run = 0; run < 20; ++run) {
    Generator generator(run + 100);
    std::string document = generator.document();
    std::string root, rules;
    std::vector<std::string> patterns;
    for (int i = 0; i < 30; ++i) {
      std::string pattern = generator.step(false);
      if (i % 3 == 0) pattern = cat({generator.step(false), "/", pattern});
      patterns.push_back(pattern);
      std::string mode = cat({"m", std::to_string(i)});
      std::string select = escaped(cat({"//", pattern}));
      root += cat({"<xsl:for-each select='//*'><xsl:apply-templates select='.' mode='", mode,
                   "'/></xsl:for-each><xsl:text> </xsl:text><xsl:for-each select='//*'><xsl:choose>",
                   "<xsl:when test='count(.|", select, ")=count(", select,
                   ")'>Y</xsl:when><xsl:otherwise>N</xsl:otherwise></xsl:choose></xsl:for-each>",
                   "<xsl:text>&#10;</xsl:text>"});
      rules += cat({"<xsl:template match='", escaped(pattern), "' mode='", mode, "'>Y</xsl:template>",
                    "<xsl:template match='node()' mode='", mode, "' priority='-10'>N</xsl:template>"});
    }
    std::string sheet =
        xslttest::stylesheet(cat({"<xsl:output method='text'/><xsl:template match='/'>", root, "</xsl:template>", rules}));
    std::string result = xslttest::apply_text(sheet, document);
    size_t start = 0;
    for (size_t i = 0; i < patterns.size(); ++i) {
      size_t end = result.find('\n', start);
      ASSERT_NE(end, std::string::npos) << "run " << run << ": " << result.substr(0, 300);
      std::string line = result.substr(start, end - start);
      start = end + 1;
      size_t space = line.find(' ');
      ASSERT_NE(space, std::string::npos) << line;
      EXPECT_EQ(line.substr(0, space), line.substr(space + 1))
          << "run " << run << " match=\"" << patterns[i] << "\" over " << document;
    }
  }
}

// xsl:number with count and from patterns of several predicates that read
// a global ($s) and a local ($v) variable, at each level, against xsltproc.
// Level any tests the patterns on every node before the numbered one.
TEST(PatternPredicateChain, NumberPatternsReadingVariablesAsXsltprocDoes) {
  QUORVEL_REQUIRE_XSLTPROC();
  xslttest::ScratchFolder folder;
  for (unsigned run = 0; run < 12; ++run) {
    Generator generator(run + 500);
    std::string numbers;
    for (int i = 0; i < 8; ++i) {
      std::string level = i % 3 == 0 ? "any" : i % 3 == 1 ? "single" : "multiple";
      // Kept difference: xsltproc gets some unions of such steps wrong
      // ("*[*][$v = 0] | *[$v > 1][@y != 'v']" misses nodes that the second
      // alternative alone matches), so each pattern is a single step.
      std::string count = escaped(generator.step(true));
      // Kept difference: at levels single and multiple xsltproc numbers
      // nothing for a node that the from pattern matches itself (see
      // number_fragment_test.cpp), so only level any takes a from pattern.
      std::string from = level == "any" && i % 2 == 0 ? cat({" from='", escaped(generator.step(true)), "'"}) : "";
      numbers += cat({"[<xsl:number level='", level, "' count='", count, "'", from, "/>]"});
    }
    std::string sheet =
        cat({"<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>",
             "<xsl:output method='text'/><xsl:variable name='s' select='\"v\"'/>",
             "<xsl:template match='/'><xsl:for-each select='//*'><xsl:variable name='v' select='(position() mod 3)'/>",
             "<xsl:value-of select='name()'/>=", numbers, ";</xsl:for-each></xsl:template></xsl:stylesheet>"});
    std::string name = cat({"p", std::to_string(run)});
    std::string xsl = folder.write(cat({name, ".xsl"}), sheet);
    std::string xml = folder.write(cat({name, ".xml"}), generator.document());
    std::string expected = xslttest::xsltproc_result(xsl, xml);
    ASSERT_FALSE(expected.empty()) << sheet;
    EXPECT_EQ(xslttest::library_result(xsl, xml), expected) << sheet << "\nover " << xslttest::read_text_file(xml);
  }
}

}  // namespace
