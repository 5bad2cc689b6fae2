// Every depth limit gives its message, never a signal, on threads with as
// little stack as the library supports: XPath parsing and evaluation,
// XQuery, XSLT (templates and stylesheet functions), XML Schema, RELAX NG
// and serialization, each run on threads of 64 KiB, 128 KiB, 256 KiB and
// 8 MiB of stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "quorvel.h"

namespace {

// Each helper turns one run of an engine into a single string, either the result or "error: " and
// the message, and releases the handles it opened before it returns. The table in the test pairs
// such runs with the answer due when neither the limit nor the stack gets in the way. The loop at
// the end hands each run to on_thread, which starts a new thread with the wanted stack and nesting
// limit and brings the string back. Parsing and evaluation both happen inside that thread, so both
// are held to its stack. A crash would end the whole process, so reaching the checks is itself
// part of the result.
const size_t kStacks[] = {64u << 10, 128u << 10, 256u << 10, 8u << 20};

// Runs the work on a thread of the given stack size, with the thread's
// nesting limit set (0: the default), and returns its answer.
std::string on_thread(size_t stack, int max_depth, const std::function<std::string()> &work) {
  // The job lives on the caller's stack and only points at the work, which holds because the join
  // below comes before the return. The answer is an owned string, so it outlives the thread and
  // the cleanup done there.
  struct Job {
    const std::function<std::string()> *work;
    int max_depth;
    std::string answer;
  } job{&work, max_depth, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  EXPECT_EQ(pthread_attr_setstacksize(&attributes, stack), 0);
  pthread_t thread;
  int created = pthread_create(
      &thread, &attributes,
      [](void *p) -> void * {
        auto *j = static_cast<Job *>(p);
        // Set from inside the new thread, since the limit belongs to the thread that calls this;
        // setting it in the caller would leave the work on its default.
        quorvel_set_max_depth(j->max_depth);
        j->answer = (*j->work)();
        // Comes after the answer has been copied into the job, so no text held for the thread is
        // needed any more.
        quorvel_thread_cleanup();
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(created, 0);
  // Joined only when a thread exists. After a failed creation the answer stays empty, which the
  // test reports as a failure of its own.
  if (created == 0) pthread_join(thread, nullptr);
  return job.answer;
}

std::string repeat(const char *unit, int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += unit;
  return out;
}

std::string take(char *text) {
  // A null text becomes a visible marker instead of an empty string, because the test takes an
  // empty answer for a failure.
  std::string out = text != nullptr ? text : "<null>";
  quorvel_free_string(text);
  return out;
}

// An outcome: the answer's text, or "error: " and the message.
std::string xpath(const char *xml, const std::string &expression) {
  QuorvelDocument *doc = quorvel_parse_string(xml, std::strlen(xml), nullptr);
  if (doc == nullptr) return "error: the document did not parse";
  QuorvelXPathResult *r = quorvel_xpath_eval(doc, nullptr, expression.c_str());
  // The answer is copied out before the result and the document are freed. A failed evaluation has
  // its message read from the document, so the document has to live until then.
  std::string out = r != nullptr ? take(quorvel_xpath_result_string(r))
                                 : std::string("error: ") + quorvel_document_last_error(doc);
  quorvel_xpath_result_free(r);
  quorvel_document_free(doc);
  return out;
}

std::string xquery(const std::string &query) {
  QuorvelXQuery *q = quorvel_xquery_parse(query.data(), query.size());
  // Too deep a query can be stopped here by the parser or later by the evaluator; both give the
  // same "error: " form, so the test need not know which one it was.
  if (q == nullptr) return std::string("error: ") + quorvel_last_error();
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, nullptr);
  QuorvelXPathResult *r = quorvel_xquery_eval(q, doc, nullptr);
  std::string out = r != nullptr ? take(quorvel_xpath_result_string(r)) : std::string("error: ") + quorvel_last_error();
  quorvel_xpath_result_free(r);
  quorvel_document_free(doc);
  quorvel_xquery_free(q);
  return out;
}

std::string xslt(const std::string &stylesheet) {
  QuorvelXslt *x = quorvel_xslt_parse(stylesheet.data(), stylesheet.size());
  if (x == nullptr) return std::string("error: ") + quorvel_last_error();
  QuorvelDocument *doc = quorvel_parse_string("<r/>", 4, nullptr);
  // The stylesheet is applied to a bare root element, so the nesting comes from the stylesheet
  // alone.
  char *text = quorvel_xslt_apply_string(x, doc);
  std::string out = text != nullptr ? take(text) : std::string("error: ") + quorvel_last_error();
  quorvel_document_free(doc);
  quorvel_xslt_free(x);
  return out;
}

// Gives 7 * depth + 1 bytes: depth 2 is "<a><a>x</a></a>", 15 bytes. The same text serves as
// instance document, as XQuery constructor and as literal result elements in a template.
std::string nested_document(int depth) { return repeat("<a>", depth) + "x" + repeat("</a>", depth); }

std::string xsd(const std::string &schema, const std::string &instance) {
  int status = 0;
  QuorvelXsd *s = quorvel_xsd_compile(schema.data(), schema.size(), &status);
  if (s == nullptr) return "error: the schema was not compiled";
  std::string out;
  // A handle can come back and still carry a compile error, so the message is looked at before
  // validating, and the handle is freed on this path too.
  if (const char *why = quorvel_xsd_error(s); why != nullptr && *why) {
    out = std::string("error: ") + why;
  } else {
    QuorvelDocument *doc = quorvel_parse_string(instance.data(), instance.size(), nullptr);
    if (doc == nullptr) {
      quorvel_xsd_free(s);
      return std::string("error: the instance did not parse: ") + quorvel_last_error();
    }
    int valid = quorvel_xsd_validate(s, doc);
    // Only 1 counts as valid. For other values the number of messages is given, followed by the
    // first one when there is one.
    out = valid == 1 ? "valid" : "error: " + std::to_string(quorvel_xsd_error_count(s)) + " messages";
    if (quorvel_xsd_error_count(s) > 0) out += std::string(" ") + quorvel_xsd_error_at(s, 0);
    quorvel_document_free(doc);
  }
  quorvel_xsd_free(s);
  return out;
}

std::string rng(const std::string &grammar, const std::string &instance) {
  int status = 0;
  QuorvelRng *g = quorvel_rng_parse(grammar.data(), grammar.size(), &status);
  if (g == nullptr) return std::string("error: the grammar was not read: ") + quorvel_last_error();
  QuorvelDocument *doc = quorvel_parse_string(instance.data(), instance.size(), nullptr);
  if (doc == nullptr) {
    quorvel_rng_free(g);
    return std::string("error: the instance did not parse: ") + quorvel_last_error();
  }
  int valid = quorvel_rng_validate(g, doc);
  // With no message to show, this leaves exactly "error: ", which the test rejects by its length.
  std::string out = valid == 1 ? "valid" : std::string("error: ") + (quorvel_rng_error(g) ? quorvel_rng_error(g) : "");
  quorvel_document_free(doc);
  quorvel_rng_free(g);
  return out;
}

std::string serialized_length(int depth) {
  std::string xml = nested_document(depth);
  QuorvelDocument *doc = quorvel_parse_string(xml.data(), xml.size(), nullptr);
  if (doc == nullptr) return std::string("error: ") + quorvel_last_error();
  std::string text = take(quorvel_document_serialize(doc, nullptr));
  quorvel_document_free(doc);
  // The length is enough to show that nothing was dropped: 20000 levels give 7 * 20000 + 1 =
  // 140001, with no declaration or line break added.
  return std::to_string(text.size());
}

struct Case {
  const char *name;
  std::function<std::string()> run;
  // Compared only under the raised nesting limit; in the other runs a message is as good as this
  // answer.
  const char *at_8mib;  // the answer on the largest stack; NULL: any answer or message
};

// Leaves the stylesheet element open, so each case has to append its templates and the closing
// tag. Text output makes the answer the bare value, without markup.
const char kStylesheetHead[] =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='text'/>";

// Version 3.0 because the cases declare functions, whose names must be in a namespace: hence the
// binding of f.
const char kFunctionsHead[] =
    "<xsl:stylesheet version='3.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform' xmlns:f='urn:f'>"
    "<xsl:output method='text'/>";

TEST(SmallStacks, EveryDepthLimitGivesAMessage) {
  const char *doc = "<r><a id='1'/><a id='2'/><a id='3'/></r>";
  // The answers follow from the three childless a elements. No a has an a inside, so nested
  // predicates count 0; all three have an id, so parentheses count 3. An even number of minus
  // signs, 250, leaves 1. The arrow chain adds 10000 letters to one, giving 10001. Each map pair
  // adds 1 and takes it away, so the sum stays 1 + 2 + 3 = 6.
  const Case cases[] = {
      {"xpath nested predicates", [=] { return xpath(doc, "count(//a" + repeat("[a", 250) + repeat("]", 250) + ")"); },
       "0"},
      {"xpath nested parentheses",
       [=] { return xpath(doc, "count(//a[" + repeat("(", 250) + "@id" + repeat(")", 250) + "])"); }, "3"},
      {"xpath nested function calls",
       [=] { return xpath(doc, repeat("string(", 250) + "1" + repeat(")", 250)); }, "1"},
      {"xpath signs", [=] { return xpath(doc, repeat("- ", 250) + "1"); }, "1"},
      {"xpath chain in a predicate",
       [=] { return xpath(doc, "count(//a[not(@id='4'" + repeat(" or @id='5'", 10000) + ")])"); }, "3"},
      {"xpath arrow chain", [=] { return xpath(doc, "string-length('x'" + repeat(" => concat('y')", 10000) + ")"); },
       "10001"},
      {"xpath simple map chain", [=] { return xpath(doc, "sum(//a/@id" + repeat(" ! (. + 1) ! (. - 1)", 5000) + ")"); },
       "6"},
      {"xpath nested ifs",
       [=] { return xpath(doc, repeat("if (1) then ", 250) + "7" + repeat(" else 0", 250)); }, "7"},
      {"regex nested groups",
       [=] { return xpath(doc, "matches('aaa', '" + repeat("(", 32) + "a" + repeat(")+", 32) + "')"); }, "true"},
      {"regex deeply nested groups",
       [=] { return xpath(doc, "matches('a', '" + repeat("(", 2000) + "a" + repeat(")", 2000) + "')"); }, "true"},
      {"xsd pattern with deeply nested groups",
       [] {
         return xsd("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='a'><xs:simpleType>"
                    "<xs:restriction base='xs:string'><xs:pattern value='" +
                        repeat("(", 2000) + "x" + repeat(")", 2000) +
                        "'/></xs:restriction></xs:simpleType></xs:element></xs:schema>",
                    "<a>x</a>");
       },
       "valid"},
      {"regex long alternation and sequence",
       [=] {
         // Long rather than deep: the first pattern finds the "b" of "xb" only with its last
         // alternative, and in the second each of the 20000 "a." pairs takes one "ab" of a
         // 40000-character subject.
         return xpath(doc, "matches('xb', '" + repeat("a|", 20000) + "b') and matches('" + repeat("ab", 20000) +
                               "', '^" + repeat("a.", 20000) + "$')");
       },
       "true"},
      {"xquery runaway recursion", [] { return xquery("declare function local:f($x) { local:f($x + 1) }; local:f(1)"); },
       nullptr},
      {"xquery nested constructors", [] { return xquery("count((" + nested_document(1000) + ")//a)"); }, nullptr},
      {"xquery nested enclosed expressions",
       [] { return xquery(repeat("<a>{", 300) + "1" + repeat("}</a>", 300)); }, nullptr},
      {"xslt runaway recursion",
       [] {
         // Nothing ends this recursion, so it has no answer of its own to compare with.
         return xslt(std::string(kStylesheetHead) +
                     "<xsl:template match='/'><xsl:call-template name='f'/></xsl:template>"
                     "<xsl:template name='f'><xsl:call-template name='f'/></xsl:template></xsl:stylesheet>");
       },
       nullptr},
      // Not a tail call (a call made last runs in its caller's place and
      // never reaches a depth limit): the result is used after the call.
      {"xslt function runaway recursion",
       [] {
         return xslt(std::string(kFunctionsHead) +
                     "<xsl:function name='f:f'><xsl:param name='n'/><xsl:sequence select='1 + f:f($n + 1)'/></xsl:function>"
                     "<xsl:template match='/'><xsl:value-of select='f:f(1)'/></xsl:template></xsl:stylesheet>");
       },
       nullptr},
      {"xslt function recursion 1000 deep",
       [] {
         // Counts down from 1000 to 0 and adds 1 on each return. The addition follows the call, so
         // all the levels are open at once when $n reaches 0.
         return xslt(std::string(kFunctionsHead) +
                     "<xsl:function name='f:count'><xsl:param name='n'/><xsl:choose><xsl:when test='$n = 0'>"
                     "<xsl:sequence select='0'/></xsl:when><xsl:otherwise><xsl:variable name='r' "
                     "select='f:count($n - 1)'/><xsl:sequence select='$r + 1'/></xsl:otherwise></xsl:choose>"
                     "</xsl:function><xsl:template match='/'><xsl:value-of select='f:count(1000)'/></xsl:template>"
                     "</xsl:stylesheet>");
       },
       "1000"},
      {"xslt nested literal elements",
       [] {
         return xslt(std::string(kStylesheetHead) + "<xsl:template match='/'>" + nested_document(2000) +
                     "</xsl:template></xsl:stylesheet>");
       },
       nullptr},
      {"xsd deep instance",
       [] {
         // The type refers back to the element that uses it, so a small schema accepts any depth;
         // the optional child lets the innermost element end the chain, and mixed content admits
         // its "x".
         return xsd("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='a' type='t'/>"
                    "<xs:complexType name='t' mixed='true'><xs:sequence><xs:element ref='a' minOccurs='0'/>"
                    "</xs:sequence></xs:complexType></xs:schema>",
                    nested_document(5000));
       },
       "valid"},
      {"xsd deep schema",
       [] {
         // Each repeat nests three schema elements, 1200 levels in all. Should the schema compile,
         // the empty instance still lacks the child its outermost type requires, so a message is
         // the expected outcome either way.
         return xsd("<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'><xs:element name='a'>" +
                        repeat("<xs:complexType><xs:sequence><xs:element name='a'>", 400) +
                        repeat("</xs:element></xs:sequence></xs:complexType>", 400) + "</xs:element></xs:schema>",
                    "<a/>");
       },
       nullptr},
      {"relax ng deep instance",
       [] {
         // The definition refers to itself inside an optional, the counterpart of the recursive
         // XML Schema type above.
         return rng("<grammar xmlns='http://relaxng.org/ns/structure/1.0'><start><ref name='a'/></start>"
                    "<define name='a'><element name='a'><optional><ref name='a'/></optional><text/></element>"
                    "</define></grammar>",
                    nested_document(5000));
       },
       nullptr},
      {"relax ng deep grammar",
       [] {
         // Here the depth is in the grammar, 2000 nested patterns around a single text pattern,
         // while the instance is one element.
         return rng("<element name='a' xmlns='http://relaxng.org/ns/structure/1.0'>" +
                        repeat("<optional><group>", 1000) + "<text/>" + repeat("</group></optional>", 1000) +
                        "</element>",
                    "<a>x</a>");
       },
       nullptr},
      {"serialization of a deep document", [] { return serialized_length(20000); }, "140001"},
  };
  // The default nesting limit, then one so high that only the stack stops
  // the nesting.
  for (int max_depth : {0, 1 << 20}) {
    for (const Case &c : cases) {
      for (size_t stack : kStacks) {
        std::string answer = on_thread(stack, max_depth, c.run);
        std::string where = std::string(c.name) + " on " + std::to_string(stack >> 10) + " KiB, limit " +
                            std::to_string(max_depth);
        EXPECT_FALSE(answer.empty()) << where;
        // True only when the answer starts with the prefix; a match further inside the text does
        // not count.
        if (answer.rfind("error: ", 0) == 0) {
          EXPECT_GT(answer.size(), std::strlen("error: ")) << where;
        }
        // Index 3 is the 8 MiB entry, so the order of kStacks matters here. Under the default
        // limit, or on a smaller stack, a case may rightly stop with a message.
        if (stack == kStacks[3] && max_depth != 0 && c.at_8mib != nullptr) {
          EXPECT_EQ(answer, c.at_8mib) << where;
        }
        // Prints the outcome of each run, cut to 90 bytes, so the accepted messages can be read
        // even where no exact answer is checked.
        std::printf("%-36s %4zu KiB %7d: %.90s\n", c.name, stack >> 10, max_depth, answer.c_str());
      }
    }
  }
}

}  // namespace
