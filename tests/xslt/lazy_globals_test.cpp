// Global variables and parameters evaluated when first read: each table
// row is a stylesheet run by this library and by xsltproc over the same
// files, and the results must agree. The globals are first read from every
// place an evaluation can start (a predicate, a sort key, an attribute value
// template, a pattern, an extension function, a nested apply, a template
// with locals of the same names) and must still see the document node and
// nothing of the reader's context.
//
// Kept differences from xsltproc, each checked to still hold:
// - a global that is never read is never evaluated, so an error or a
//   terminating xsl:message inside it does not stop the run; xsltproc
//   evaluates every global before the first template (Saxon-HE, like this
//   library, evaluates a global when first read, as XSLT allows);
// - a key whose use expression reads a variable: xsltproc rejects any
//   variable there (the XSLT 1.0 rule); this library allows it, so a key
//   and a global that need each other fail as a circle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quorvel.h"
#include "support/alloc_failure.h"
#include "xslt_fixture.h"
#include "xsltproc_oracle.h"

namespace {

using xslttest::stylesheet;

constexpr const char *kSource = "<r><i n=\"1\" k=\"b\">one</i><i n=\"2\" k=\"a\">two</i><i n=\"3\" k=\"c\">three</i></r>";
constexpr const char *kFunctionAttributes =
    "xmlns:func=\"http://exslt.org/functions\" xmlns:my=\"urn:my\" extension-element-prefixes=\"func\" exclude-result-prefixes=\"my\"";

struct PeerRun {
  std::string ours;
  std::string peer;
};

PeerRun both(const std::string &sheet, const std::string &source = kSource) {
  xslttest::ScratchFolder folder;
  std::string sheet_path = folder.write("s.xsl", sheet);
  std::string source_path = folder.write("d.xml", source);
  return {xslttest::library_result(sheet_path, source_path, folder.path()),
          xslttest::xsltproc_result(sheet_path, source_path, folder.path())};
}

std::string body_of_out(const std::string &result) {
  size_t open = result.find("<out>");
  size_t close = result.rfind("</out>");
  if (open == std::string::npos || close == std::string::npos) return result;
  return result.substr(open + 5, close - open - 5);
}

struct Agreement {
  const char *why;
  std::string sheet;
  const char *expected;  // the text inside <out>
  bool peer = true;      // false: xsltproc rejects the stylesheet for another reason, given in `why`
};

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

TEST(LazyGlobals, GlobalsReadFirstAnywhereAgreeWithXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  const Agreement cases[] = {
      {"read first inside a predicate: the document node, position 1 of 1",
       stylesheet("<xsl:variable name=\"here\" select=\"name(.)\"/><xsl:variable name=\"pos\" select=\"position()\"/>"
                  "<xsl:variable name=\"size\" select=\"last()\"/>"
                  "<xsl:template match=\"/\"><out><xsl:for-each select=\"r/i\">"
                  "<xsl:value-of select=\"count(/r/i[$pos = 1][$size = 1][$here = ''])\"/>,"
                  "</xsl:for-each></out></xsl:template>"),
       "3,3,3,"},
      {"read first inside a sort key",
       stylesheet("<xsl:variable name=\"w\" select=\"count(/r/i) - 2\"/>"
                  "<xsl:template match=\"/\"><out><xsl:for-each select=\"r/i\">"
                  "<xsl:sort select=\"(@n * $w + 1) mod 3\" data-type=\"number\"/><xsl:value-of select=\".\"/>,"
                  "</xsl:for-each></out></xsl:template>"),
       "two,three,one,"},
      {"read first inside an attribute value template",
       stylesheet("<xsl:variable name=\"g\" select=\"concat(name(*), position())\"/>"
                  "<xsl:template match=\"/\"><out><xsl:for-each select=\"r/i\"><e a=\"{$g}-{@n}\"/>"
                  "</xsl:for-each></out></xsl:template>"),
       "<e a=\"r1-1\"/><e a=\"r1-2\"/><e a=\"r1-3\"/>"},
      {"read first inside a pattern predicate (xsltproc allows no variable in a pattern, the XSLT 1.0 rule)",
       stylesheet("<xsl:variable name=\"pick\" select=\"count(/r/i) - 1\"/>"
                  "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"r/i\"/></out></xsl:template>"
                  "<xsl:template match=\"i[@n = $pick]\">[<xsl:value-of select=\".\"/>]</xsl:template>"
                  "<xsl:template match=\"r/i[@n &gt; $pick]\">(<xsl:value-of select=\".\"/>)</xsl:template>",
                  "2.0"),
       "one[two](three)", false},
      {"read first by an extension function called where a local has the same name",
       stylesheet("<func:function name=\"my:twice\"><func:result select=\"$base * 2\"/></func:function>"
                  "<xsl:variable name=\"base\" select=\"count(//i) * 7\"/>"
                  "<xsl:template match=\"/\"><xsl:variable name=\"base\" select=\"100\"/>"
                  "<out><xsl:value-of select=\"my:twice()\"/>/<xsl:value-of select=\"$base\"/></out></xsl:template>",
                  "1.0", kFunctionAttributes),
       "42/100"},
      {"a global reading another one where the reader has a local of that name",
       stylesheet("<xsl:variable name=\"g\" select=\"concat('g:', $h)\"/><xsl:variable name=\"h\" select=\"'global'\"/>"
                  "<xsl:template match=\"/\"><xsl:variable name=\"h\" select=\"'local'\"/>"
                  "<out><xsl:value-of select=\"$g\"/>/<xsl:value-of select=\"$h\"/></out></xsl:template>"),
       "g:global/local"},
      {"current() in a global read inside a for-each",
       stylesheet("<xsl:variable name=\"c\" select=\"concat('[', name(current()), ']')\"/>"
                  "<xsl:template match=\"/\"><out><xsl:for-each select=\"r/i\"><xsl:value-of select=\"$c\"/>"
                  "</xsl:for-each></out></xsl:template>"),
       "[][][]"},
      {"a global with a nested apply read first inside another apply",
       stylesheet("<xsl:variable name=\"list\"><xsl:apply-templates select=\"/r/i\" mode=\"m\"/></xsl:variable>"
                  "<xsl:template match=\"i\" mode=\"m\"><xsl:value-of select=\"position()\"/></xsl:template>"
                  "<xsl:template match=\"/\"><out><xsl:apply-templates select=\"r/i[2]\"/></out></xsl:template>"
                  "<xsl:template match=\"i\"><xsl:value-of select=\"concat(., ':', $list, ':', position())\"/>"
                  "</xsl:template>"),
       "two:123:1"},
      {"a global read inside a key's lookup value",
       stylesheet("<xsl:key name=\"k\" match=\"i\" use=\"@k\"/><xsl:variable name=\"want\" select=\"/r/i[3]/@k\"/>"
                  "<xsl:template match=\"/\"><out><xsl:for-each select=\"r/i\"><xsl:value-of "
                  "select=\"key('k', $want)\"/>,</xsl:for-each></out></xsl:template>"),
       "three,three,three,"},
      {"a global parameter read once, whose content reads other globals in any order",
       stylesheet("<xsl:param name=\"p\"><xsl:value-of select=\"$q\"/>-<xsl:value-of select=\"$r\"/></xsl:param>"
                  "<xsl:variable name=\"r\" select=\"string-length($q)\"/><xsl:variable name=\"q\" select=\"'abc'\"/>"
                  "<xsl:template match=\"/\"><out><xsl:value-of select=\"$p\"/></out></xsl:template>"),
       "abc-3"},
  };
  for (const Agreement &c : cases) {
    PeerRun run = both(c.sheet);
    EXPECT_EQ(body_of_out(run.ours), c.expected) << c.why << "\n" << run.ours;
    if (c.peer) {
      EXPECT_EQ(trimmed(run.ours), trimmed(run.peer)) << c.why;
    }
  }
}

// Stylesheets of many globals: long chains declared backwards (through
// selects and through content), and thousands of globals never read.
TEST(LazyGlobals, ManyGlobalsAgreeWithXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  std::string chain;
  for (int i = 0; i < 2000; ++i)
    chain += "<xsl:variable name=\"s" + std::to_string(i) + "\" select=\"$s" + std::to_string(i + 1) + " + 1\"/>";
  chain += "<xsl:variable name=\"s2000\" select=\"0\"/>";
  std::string content;
  for (int i = 0; i < 60; ++i)
    content += "<xsl:variable name=\"c" + std::to_string(i) + "\"><xsl:value-of select=\"$c" + std::to_string(i + 1) +
               "\"/>.</xsl:variable>";
  content += "<xsl:variable name=\"c60\" select=\"'end'\"/>";
  std::string unused;
  for (int i = 0; i < 4000; ++i)
    unused += "<xsl:param name=\"u" + std::to_string(i) + "\" select=\"count(//i) + " + std::to_string(i) + "\"/>";
  struct Case {
    const char *why;
    std::string declarations;
    const char *read;
    std::string expected;
  } cases[] = {
      {"a chain of selects declared backwards", chain, "$s0", "2000"},
      {"a chain through content", content, "$c0", "end" + std::string(60, '.')},
      {"thousands of globals, one read", unused, "$u3999", "4002"},
  };
  for (const Case &c : cases) {
    PeerRun run = both(stylesheet(c.declarations + "<xsl:template match=\"/\"><out><xsl:value-of select=\"" + c.read +
                              "\"/></out></xsl:template>"));
    EXPECT_EQ(body_of_out(run.ours), c.expected) << c.why;
    EXPECT_EQ(trimmed(run.ours), trimmed(run.peer)) << c.why;
  }
}

TEST(LazyGlobals, CirclesFailLikeXsltproc) {
  QUORVEL_REQUIRE_XSLTPROC();
  struct Case {
    const char *why;
    std::string sheet;
    const char *message;
  } cases[] = {
      {"a global reading itself through an extension function",
       stylesheet("<func:function name=\"my:get\"><func:result select=\"$a\"/></func:function>"
                  "<xsl:variable name=\"a\" select=\"my:get()\"/>"
                  "<xsl:template match=\"/\"><out><xsl:value-of select=\"$a\"/></out></xsl:template>",
                  "1.0", kFunctionAttributes),
       "XTDE0640: circular definition of global variables: $a -> $a"},
      {"two globals needing each other through a named template",
       stylesheet("<xsl:variable name=\"a\"><xsl:call-template name=\"t\"/></xsl:variable>"
                  "<xsl:variable name=\"b\" select=\"concat($a, 'b')\"/>"
                  "<xsl:template name=\"t\"><xsl:value-of select=\"$b\"/></xsl:template>"
                  "<xsl:template match=\"/\"><out><xsl:value-of select=\"$a\"/></out></xsl:template>"),
       "XTDE0640: circular definition of global variables: $a -> $b -> $a"},
      {"a circle of selects, never read",
       stylesheet("<xsl:variable name=\"x\" select=\"$y\"/><xsl:variable name=\"y\" select=\"$z\"/>"
                  "<xsl:variable name=\"z\" select=\"$x\"/><xsl:template match=\"/\"><out/></xsl:template>"),
       "XTDE0640: circular definition of global variables: $x -> $y -> $z -> $x"},
  };
  for (const Case &c : cases) {
    PeerRun run = both(c.sheet);
    EXPECT_EQ(run.peer, "") << c.why << ": xsltproc succeeded";
    EXPECT_NE(run.ours.find(c.message), std::string::npos) << c.why << ": " << run.ours;
  }
}

TEST(LazyGlobals, KeptDifferencesStillHold) {
  QUORVEL_REQUIRE_XSLTPROC();
  // Never read: not evaluated here; xsltproc evaluates it and stops.
  PeerRun unread = both(stylesheet(
      "<xsl:variable name=\"stop\"><xsl:message terminate=\"yes\">stopped</xsl:message></xsl:variable>"
      "<func:function name=\"my:get\"><func:result select=\"$loop\"/></func:function>"
      "<xsl:variable name=\"loop\" select=\"my:get()\"/>"
      "<xsl:template match=\"/\"><out>ran</out></xsl:template>",
      "1.0", kFunctionAttributes));
  EXPECT_EQ(body_of_out(unread.ours), "ran") << unread.ours;
  EXPECT_EQ(unread.peer, "");
  // A key and a global that need each other: a circle here, a compile
  // error in xsltproc (no variables in a key's use).
  PeerRun keyed = both(stylesheet("<xsl:key name=\"k\" match=\"i\" use=\"concat(@k, $a)\"/>"
                              "<xsl:variable name=\"a\" select=\"count(key('k', 'a'))\"/>"
                              "<xsl:template match=\"/\"><out><xsl:value-of select=\"$a\"/></out></xsl:template>"));
  EXPECT_NE(keyed.ours.find("XTDE0640: circular definition of global variables: $a -> $a"), std::string::npos) << keyed.ours;
  EXPECT_EQ(keyed.peer, "");
}

struct Messages {
  std::vector<std::string> texts;
  static void take(const char *text, size_t length, int, void *data) {
    static_cast<Messages *>(data)->texts.emplace_back(text, length);
  }
};

// The messages of a global come once, when it is first read, however many
// times it is read; those of globals never read never come.
TEST(LazyGlobals, GlobalsAreEvaluatedOnceWhenFirstRead) {
  std::string unused;
  for (int i = 0; i < 3000; ++i)
    unused += "<xsl:variable name=\"u" + std::to_string(i) + "\"><xsl:message>u" + std::to_string(i) +
              "</xsl:message></xsl:variable>";
  xslttest::XsltPtr xslt = xslttest::parse(stylesheet(
      unused + "<xsl:variable name=\"once\"><xsl:message>once</xsl:message>x</xsl:variable>"
               "<xsl:template match=\"/\"><xsl:message>start</xsl:message><out><xsl:for-each select=\"r/i\">"
               "<xsl:value-of select=\"$once\"/></xsl:for-each><xsl:value-of select=\"$u7\"/></out></xsl:template>"));
  ASSERT_TRUE(xslt) << quorvel_last_error();
  xslttest::DocumentPtr doc = xslttest::parse_document(kSource);
  Messages messages;
  QuorvelXsltInvocation how{};
  how.on_message = Messages::take;
  how.message_user_data = &messages;
  char *text = nullptr;
  ASSERT_EQ(quorvel_xslt_invoke(xslt.get(), doc.get(), &how, &text), QUORVEL_OK) << quorvel_last_error();
  EXPECT_EQ(body_of_out(text), "xxx");
  quorvel_free_string(text);
  EXPECT_EQ(messages.texts, (std::vector<std::string>{"start", "once", "u7"}));
}

// Failures of a global that is read stop the run with the global's own
// message, wherever it was first read.
TEST(LazyGlobals, FailureOfAReadGlobalStopsTheRun) {
  struct Case {
    const char *why;
    std::string sheet;
    const char *message;
  } cases[] = {
      {"terminating message, read inside a predicate",
       stylesheet("<xsl:variable name=\"stop\"><xsl:message terminate=\"yes\">halt here</xsl:message></xsl:variable>"
                  "<xsl:template match=\"/\"><out><xsl:value-of select=\"count(//i[$stop])\"/></out></xsl:template>"),
       "halt here"},
      {"a select reading an undeclared variable, even when never read",
       stylesheet("<xsl:variable name=\"u\" select=\"1 + $nowhere\"/><xsl:template match=\"/\"><out/></xsl:template>"),
       "XPST0008: Undefined variable: nowhere"},
      {"a select calling an unknown function, even when never read",
       stylesheet("<xsl:variable name=\"u\" select=\"no-such(1)\"/><xsl:template match=\"/\"><out/></xsl:template>"),
       "XPST0017: Unknown function: no-such"},
  };
  for (const Case &c : cases) {
    xslttest::XsltPtr xslt = xslttest::parse(c.sheet);
    ASSERT_TRUE(xslt) << c.why;
    xslttest::DocumentPtr doc = xslttest::parse_document(kSource);
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    EXPECT_EQ(text, nullptr) << c.why;
    quorvel_free_string(text);
    const char *error = quorvel_last_error();
    EXPECT_NE(std::string(error ? error : "").find(c.message), std::string::npos) << c.why << ": " << error;
  }
}

// Every allocation of a run that reads globals lazily (a chain, a read
// inside a predicate, one never read) may fail: the run then gives NULL or
// the full result, never a part of it.
TEST(LazyGlobals, SurvivesAllocationFailures) {
  xslttest::XsltPtr xslt = xslttest::parse(stylesheet(
      "<xsl:variable name=\"a\" select=\"$b + 1\"/><xsl:variable name=\"b\" select=\"count(//i)\"/>"
      "<xsl:variable name=\"t\" select=\"string($a)\"/>"
      "<xsl:variable name=\"unused\"><xsl:call-template name=\"n\"/></xsl:variable>"
      "<xsl:template name=\"n\"><xsl:value-of select=\"$a\"/></xsl:template>"
      "<xsl:template match=\"/\"><out><xsl:value-of select=\"count(//i[@n &lt; $a])\"/>/<xsl:value-of "
      "select=\"$t\"/></out></xsl:template>"));
  ASSERT_TRUE(xslt);
  xslttest::DocumentPtr doc = xslttest::parse_document(kSource);
  ASSERT_TRUE(doc);
  long points = qvtest::run_with_alloc_failures([&](long failing) {
    char *text = quorvel_xslt_apply_string(xslt.get(), doc.get());
    if (failing == 0 || text) {
      EXPECT_EQ(body_of_out(text ? text : ""), "3/4");
    }
    quorvel_free_string(text);
  });
  EXPECT_GT(points, 20);
}

}  // namespace
