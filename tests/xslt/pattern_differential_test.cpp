// Generated match patterns against the expressions they are made of: a node
// matches a pattern exactly when the pattern, read as an expression from
// the document (relative alternatives behind "//"), selects it. Each
// pattern gets a mode of its own, with a lower-priority template for the
// element name "a" and a fallback, so the template choice (name buckets,
// attribute-value buckets, default priorities) is exercised as well as the
// matcher itself.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "transform_run.h"

namespace {

using xslttest::cat;

// Makes random documents and match patterns and checks that the transform treats each node as the
// equivalent expression does. For each run the Generator builds one document and then a batch of
// patterns, each paired with an expression selecting the same nodes. stylesheet_for turns the
// whole batch into one stylesheet, whose output has a line per pattern with two strings of Y and
// N, and the test compares the two. All draws come from one random engine, so adding, removing or
// reordering a draw changes every case generated after it.
class Generator {
 public:
  explicit Generator(unsigned seed) : random_(seed) {}

  // The DTD types the id attribute as ID on a and b, which is what lets id() in a pattern find
  // these elements.
  std::string document() {
    std::string body;
    for (int i = 0; i < 3; ++i) body += element(0);
    return "<!DOCTYPE r [<!ATTLIST a id ID #IMPLIED><!ATTLIST b id ID #IMPLIED>]><r>" + body + "</r>";
  }

  // A pattern and the expression that selects what it matches.
  std::pair<std::string, std::string> pattern() {
    if (chance(0.3)) {
      // name[@attribute OP 'value'], with and without spaces.
      const char *quote = chance(0.5) ? "'" : "&quot;";
      // The operators are escaped because the pattern is pasted into an XML attribute. "=" is
      // listed three times among eight entries so that it is drawn more often.
      std::string p = cat({pick(kNames), "[@", pick({"x", "y"}), space(),
                           pick({"=", "=", "=", "!=", "&lt;", "&lt;=", ">", ">="}), space(), quote,
                           pick({"1", "v", "0"}), quote, "]"});
      return {p, cat({"//", p})};
    }
    // Seven times in ten there is a single alternative, otherwise two or three.
    int alternatives = chance(0.7) ? 1 : 2 + below(2);
    std::string match, select;
    for (int i = 0; i < alternatives; ++i) {
      auto [text, absolute] = alternative();
      if (i) {
        match += cat({space(), "|", space()});
        select += " | ";
      }
      match += text;
      // A relative alternative may match at any depth, so its expression needs "//" in front. For
      // example a/b and /c give the match "a/b|/c" and the select "//a/b | /c".
      select += absolute ? text : cat({"//", text});
    }
    return {match, select};
  }

 private:
  static inline const std::vector<std::string> kNames = {"a", "b", "c"};

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
  // The distribution includes both ends, so the result is 0 to n - 1 and n must be at least 1.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::string pick(const std::vector<std::string> &list) { return list[static_cast<size_t>(below(static_cast<int>(list.size())))]; }
  std::string space() { return chance(0.5) ? " " : ""; }

  std::string element(int depth) {
    std::string name = pick(kNames);
    std::string attributes;
    if (chance(0.6)) attributes += " x=\"" + std::to_string(below(4)) + "\"";
    if (chance(0.3)) attributes += " y=\"" + pick({"v", "w", "1"}) + "\"";
    // Elements named c get no id, since the DTD declares none for them. The counter spans the
    // whole document, which keeps the values i1, i2 and so on unique, as the ID type requires.
    if (name != "c" && chance(0.3)) attributes += " id=\"i" + std::to_string(++ids_) + "\"";
    std::string children;
    // Up to four children down to depth 3; an element at depth 4 gets none, which ends the
    // recursion.
    for (int i = depth < 4 ? below(5) : 0; i > 0; --i) {
      int kind = below(20);
      if (kind < 11) children += element(depth + 1);
      else if (kind < 16) children += pick({"v", "w", "1", "2", " "});
      else if (kind < 18) children += "<!--c" + std::to_string(below(3)) + "-->";
      else children += "<?p" + std::to_string(below(2)) + " d?>";
    }
    return "<" + name + attributes + ">" + children + "</" + name + ">";
  }

  std::string operand() {
    // The space in "@x -1" is needed: a hyphen can be part of a name, so "@x-1" would name an
    // attribute "x-1".
    return pick({"@x", "@y", ".", "'v'", "'1'", "1", "2", "b", "@x+1", "count(*)", "string-length(.)", "@x*2",
                 "@x mod 2", "@x div 2", "@x -1", "-@x"});
  }
  std::string comparison() {
    return cat({operand(), space(), pick({"=", "!=", "&lt;", "&lt;=", ">", ">="}), space(), operand()});
  }
  std::string predicate() {
    int kind = below(20);
    std::string e;
    if (kind < 10) e = comparison();
    else if (kind < 12) e = pick({"1", "2", "last()", "position()=1", "position()!=last()", "position() >1"});
    else if (kind < 15) e = pick({"@x", "b", "not(@y)", "text()", "*", "@id", "c/@x", ".//b"});
    else e = cat({comparison(), " ", pick({"and", "or"}), " ", comparison()});
    return cat({"[", e, "]"});
  }
  // Attributes, text, comments and processing instructions are drawn only for the last step, as
  // they have no children for a later step to match.
  std::string step(bool last) {
    int kind = below(20);
    std::string test;
    if (last && kind < 3) test = pick({"@x", "@y", "@*", "@id"});
    else if (kind < 11) test = pick(kNames);
    else if (kind < 14) test = "*";
    else if (kind < 16) test = last ? pick({"text()", "comment()", "processing-instruction()", "processing-instruction('p1')"}) : "*";
    else test = last ? "node()" : pick(kNames);
    if (chance(test[0] == '@' ? 0.3 : 0.45)) test += predicate();
    return test;
  }
  std::pair<std::string, bool> alternative() {
    int steps = 1 + below(3);
    std::string body;
    for (int i = 0; i < steps; ++i) {
      if (i) body += pick({"/", "//"});
      body += step(i == steps - 1);
    }
    // Out of 50 draws, 7 start with "/", 5 with "//", 4 with id(), 3 with key(), 1 is "/" alone
    // and the remaining 30 are relative. The flag returned is true when the text already starts
    // from the document and needs no "//".
    int head = below(50);
    std::string tail = chance(0.7) ? cat({pick({"/", "//"}), body}) : "";
    if (head < 7) return {cat({"/", body}), true};
    if (head < 12) return {cat({"//", body}), true};
    if (head < 16) return {cat({"id('i3 i5 i7 i9 i11')", tail}), true};
    if (head < 19) return {cat({"key('k','1')", tail}), true};
    if (head < 20) return {"/", true};
    return {body, false};
  }

  // The engine's sequence is fixed by the C++ standard but the results of the distributions are
  // not, so a seed repeats a case only with the same standard library.
  std::mt19937 random_;
  int ids_ = 0;
};

constexpr int kPatternsPerRun = 40;
constexpr unsigned kRuns = 25;

// One line per pattern: its number, what the templates say of each node
// (Y or N, in document order) and what the expression says.
std::string stylesheet_for(const std::vector<std::pair<std::string, std::string>> &patterns) {
  const std::string all = "//node()|//@*|/";
  std::string root;
  std::string rules;
  for (size_t i = 0; i < patterns.size(); ++i) {
    const std::string number = std::to_string(i);
    const std::string &select = patterns[i].second;
    // The second loop tests membership: adding the current node to the selected set leaves the
    // count unchanged only if it was already in it. With an empty set this compares 1 with 0 and
    // gives N. The expression is evaluated at each node in turn, so it must not depend on the
    // context node's position in the tree.
    root += cat({"<xsl:text>", number, " </xsl:text><xsl:for-each select=\"", all,
                 "\"><xsl:apply-templates select=\".\" mode=\"m", number,
                 "\"/></xsl:for-each><xsl:text> </xsl:text><xsl:for-each select=\"", all,
                 "\"><xsl:choose><xsl:when test=\"count(.|", select, ")=count(", select,
                 ")\">Y</xsl:when><xsl:otherwise>N</xsl:otherwise></xsl:choose></xsl:for-each>",
                 "<xsl:text>&#10;</xsl:text>"});
    // The lowest default priority among the generated patterns is -0.5, so at -0.75 the rule for
    // "a" gives way whenever the pattern matches. The fallback at -10 catches every other node, so
    // each node writes exactly one letter.
    rules += cat({"<xsl:template match=\"a\" mode=\"m", number, "\" priority=\"-0.75\">N</xsl:template>",
                  "<xsl:template match=\"", patterns[i].first, "\" mode=\"m", number, "\">Y</xsl:template>",
                  "<xsl:template match=\"node()|@*|/\" mode=\"m", number, "\" priority=\"-10\">N</xsl:template>"});
  }
  return xslttest::stylesheet(cat({"<xsl:output method=\"text\"/><xsl:key name=\"k\" match=\"*\" use=\"@x\"/>",
                                   "<xsl:template match=\"/\">", root, "</xsl:template>", rules}));
}

TEST(PatternDifferential, GeneratedPatternsMatchWhatTheirExpressionSelects) {
  for (unsigned run = 0; run < kRuns; ++run) {
    Generator generator(run + 1);
    std::string document = generator.document();
    std::vector<std::pair<std::string, std::string>> patterns;
    for (int i = 0; i < kPatternsPerRun; ++i) patterns.push_back(generator.pattern());
    std::string result = xslttest::apply_text(stylesheet_for(patterns), document);
    std::vector<std::string> lines;
    // Each line ends with a newline, so text after the last newline is not taken as a line.
    for (size_t start = 0, end; (end = result.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(result.substr(start, end - start));
    // Fatal, because the loop below indexes the lines by pattern number.
    ASSERT_EQ(lines.size(), patterns.size()) << "run " << run << ": " << result.substr(0, 400);
    for (size_t i = 0; i < patterns.size(); ++i) {
      size_t first = lines[i].find(' ');
      size_t second = lines[i].find(' ', first + 1);
      ASSERT_NE(second, std::string::npos) << lines[i];
      // In "0 YNNY YNNY" the spaces are at 1 and 6, so the four letters from position 2 are
      // compared with everything from position 7.
      EXPECT_EQ(lines[i].substr(first + 1, second - first - 1), lines[i].substr(second + 1))
          << "run " << run << " match=\"" << patterns[i].first << "\" select=\"" << patterns[i].second
          << "\"\nover " << document;
    }
  }
}

}  // namespace
