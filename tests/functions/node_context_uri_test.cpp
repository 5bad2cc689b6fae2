// root, namespace-uri-for-prefix, in-scope-prefixes, generate-id,
// resolve-uri, element-with-id and idref through the public evaluation
// entry point.
#include <gtest/gtest.h>

#include <string>

#include "xpath_eval_fixture.h"

namespace {

using qvtest::EvalDoc;

// Checks the functions that answer from a node's place in its document (root, namespaces,
// generated identifiers, ID and IDREF lookups) and the resolving of relative URIs. Each test
// parses a small document built for its cases, then walks a table of expressions and compares the
// string result, or looks for an error code in the failure text. An empty sequence and an empty
// string both read back as "", so rows where the difference matters use count() as well. The last
// test runs a few such expressions again under allocation failures.
struct TextCase {
  const char *expr;
  const char *expected;
};

// The code is searched for anywhere in the failure text, so a row does not fix the wording around
// it.
struct FailCase {
  const char *expr;
  const char *code;
};

TEST(NodeContextFunctions, RootAndNamespacesTable) {
  // The document holds one case of each kind: a adds the prefix q, b undeclares the default
  // namespace with xmlns='', and c binds p to another URI. The root r lies outside the scope of q,
  // which is why looking up q there gives the empty sequence.
  EvalDoc d(
      "<r xmlns='urn:d' xmlns:p='urn:p'><a xmlns:q='urn:q'><b xmlns=''/><c xmlns:p='urn:p2'/></a><!--k--></r>");
  const TextCase cases[] = {
      {"count(root(//*[local-name() = 'b']))", "1"},
      {"root(//*[local-name() = 'b']) is /", "true"},
      {"root(/) is /", "true"},
      {"root(//comment()) is /", "true"},
      {"count(root(()))", "0"},
      {"local-name(root(//*[local-name() = 'b'])/*)", "r"},
      {"namespace-uri-for-prefix('p', //*[local-name() = 'a'])", "urn:p"},
      {"namespace-uri-for-prefix('p', //*[local-name() = 'c'])", "urn:p2"},
      {"namespace-uri-for-prefix('q', /*)", ""},
      {"count(namespace-uri-for-prefix('q', /*))", "0"},
      {"namespace-uri-for-prefix('', //*[local-name() = 'a'])", "urn:d"},
      {"namespace-uri-for-prefix((), //*[local-name() = 'a'])", "urn:d"},
      {"count(namespace-uri-for-prefix('', //*[local-name() = 'b']))", "0"},
      {"namespace-uri-for-prefix('xml', /*)", "http://www.w3.org/XML/1998/namespace"},
      // Order is the processor's choice: compare sorted.
      {"string-join(sort(in-scope-prefixes(/*)), ',')", ",p,xml"},
      {"string-join(sort(in-scope-prefixes(//*[local-name() = 'a'])), ',')", ",p,q,xml"},
      // An undeclared default namespace is out of scope below its undeclaration.
      {"string-join(sort(in-scope-prefixes(//*[local-name() = 'b'])), ',')", "p,q,xml"},
      {"count(in-scope-prefixes(//*[local-name() = 'c'])[. = 'p'])", "1"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(NodeContextFunctions, GenerateIdIsStableDistinctAndAnNCName) {
  // The ten distinct identifiers are the document node, the six nodes below it (r, two a, b, c and
  // the text t) and three attributes. The xmlns:p declaration is no attribute node and adds none.
  // Both a elements have x='1', so an identifier made from name and value alone would repeat.
  EvalDoc d("<r xmlns:p='urn:p'><a x='1' p:x='2'/><a x='1'/><b><c/>t</b></r>");
  const TextCase cases[] = {
      {"generate-id(/r/a[1]) = generate-id(/r/a[1])", "true"},
      {"generate-id(/r/a[1]) = generate-id(/r/a[2])", "false"},
      {"count(distinct-values((/, //node(), //@*) ! generate-id(.)))", "10"},
      {"every $i in (/, //node(), //@*) ! generate-id(.) satisfies matches($i, '^[A-Za-z][A-Za-z0-9]*$')", "true"},
      // Attribute nodes: the same attribute reached twice has one identifier.
      {"generate-id(/r/a[1]/@x) = generate-id(//a[1]/@*[name() = 'x'])", "true"},
      {"generate-id(/r/a[1]/@x) = generate-id(/r/a[2]/@x)", "false"},
      {"generate-id(/r/a[1]/@x) = generate-id(/r/a[1]/@Q{urn:p}x)", "false"},
      {"generate-id(/r/a[1]/@x) = generate-id(/r/a[1])", "false"},
      {"generate-id(())", ""},
      {"/r/b/generate-id() = generate-id(/r/b)", "true"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(NodeContextFunctions, ErrorsCarryTheirCodes) {
  EvalDoc d("<r/>");
  // The rows fail for different reasons: an atomic value or a document node where an element or
  // node is needed, an invalid percent escape, a base that is relative or has a fragment, and a
  // relative reference with no base to resolve it against.
  const FailCase cases[] = {
      {"(1, 2)[root()]", "XPTY0004"},
      {"root(1)", "XPTY0004"},
      {"in-scope-prefixes(/)", "XPTY0004"},
      {"namespace-uri-for-prefix('p', 'text')", "XPTY0004"},
      {"resolve-uri('%zz', 'http://a/')", "FORG0002"},
      {"resolve-uri('g', 'relative/base')", "FORG0002"},
      {"resolve-uri('g', 'http://a/b#frag')", "FORG0002"},
      {"resolve-uri('g')", "FONS0005"},
  };
  for (const FailCase &c : cases) EXPECT_NE(d.failure(c.expr).find(c.code), std::string::npos) << c.expr;
}

// RFC 3986 section 5.4 gives the answers: its normal and abnormal examples
// against one base, and then bases of other shapes.
TEST(ResolveUri, Rfc3986ExamplesTable) {
  EvalDoc d("<r/>");
  // Rows hold just the reference; the base is added in the loop. A relative path replaces what
  // follows the last slash of /b/c/d;p, and then dot segments are removed: g;x=1/../y becomes
  // /b/c/g;x=1/../y and then /b/c/y. Steps above the root are dropped, so ../../../g still gives
  // /g. Dots after ? or # are not path segments and stay as written.
  const TextCase rfc[] = {
      {"g:h", "g:h"},           {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},          {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"}, {"g?y#s", "http://a/b/c/g?y#s"}, {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"}, {"g;x?y#s", "http://a/b/c/g;x?y#s"}, {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},   {"..", "http://a/b/"},         {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},  {"../..", "http://a/"},        {"../../", "http://a/"},
      {"../../g", "http://a/g"}, {"../../../g", "http://a/g"},  {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},    {"/../g", "http://a/g"},       {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"}, {"g..", "http://a/b/c/g.."},   {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"}, {"./g/.", "http://a/b/c/g/"}, {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"}, {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"}, {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"}, {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"}, {"http:g", "http:g"},
  };
  for (const TextCase &c : rfc) {
    // The reference is pasted between single quotes, so a row must not contain an apostrophe.
    std::string expr = std::string("resolve-uri('") + c.expr + "', 'http://a/b/c/d;p?q')";
    EXPECT_EQ(d.str(expr.c_str()), c.expected) << expr;
  }
  // These rows are whole expressions, since the base varies. A base with an authority but no path
  // gets a slash before the reference. The path of urn:isbn:0451450523 has no slash, so merging
  // drops it whole; ../t then loses its leading step and leaves urn:t. An absolute reference needs
  // no base, so the one-argument call succeeds here.
  const TextCase other_bases[] = {
      {"resolve-uri('g', 'http://a')", "http://a/g"},
      {"resolve-uri('', 'http://a/b?q')", "http://a/b?q"},
      {"resolve-uri('x/y', 'file:///home/u/doc.xml')", "file:///home/u/x/y"},
      {"resolve-uri('../t', 'urn:isbn:0451450523')", "urn:t"},
      {"resolve-uri('b', 'http://h:8080/a/')", "http://h:8080/a/b"},
      {"resolve-uri('http://other/z', 'http://a/')", "http://other/z"},
      {"resolve-uri('http://other/z')", "http://other/z"},
      {"count(resolve-uri((), 'http://a/'))", "0"},
  };
  for (const TextCase &c : other_bases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

TEST(IdFunctions, ElementWithIdAndIdrefFollowTheDtd) {
  // The DTD alone decides what counts as an identifier: k on e is an ID, to on f an IDREF and refs
  // on f an IDREFS. The to on g is left undeclared on purpose, and the double space in refs is
  // there to be normalized.
  EvalDoc d(
      "<!DOCTYPE r [<!ATTLIST e k ID #IMPLIED><!ATTLIST f to IDREF #IMPLIED refs IDREFS #IMPLIED>]>"
      "<r><e k='a'/><e k='b'><f to='b'/></e><f to='a'/><f refs='b  a c'/><g to='a'/></r>");
  // A single string may hold several tokens, so 'b a' asks for two IDs, and tokens that match
  // nothing, such as 'zz', are passed over without error. idref returns the attributes themselves,
  // not their elements, hence the names to and refs.
  const TextCase cases[] = {
      // Document order without repeats, whatever order the tokens come in.
      {"string-join(element-with-id(('b a', 'a', 'zz'))/@k, ',')", "a,b"},
      {"count(element-with-id('a', //f[1]))", "1"},
      {"count(element-with-id(()))", "0"},
      {"string-join(idref('a') ! name(), ',')", "to,refs"},
      // An IDREFS value keeps one space between its tokens (XML 1.0 §3.3.3).
      {"string-join(idref(('b', 'zz')) ! string(), ',')", "b,b a c"},
      {"count(idref('c'))", "1"},
      {"count(idref('q'))", "0"},
      // g's 'to' has no declared type: not an IDREF.
      {"count(idref('a')/parent::g)", "0"},
      {"node-name(idref('b')[1])", "to"},
  };
  for (const TextCase &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

}  // namespace

namespace {

TEST(NodeContextFunctions, SurviveAllocationFailures) {
  // One document serves all the rows: the ID and IDREF declarations feed the lookups, and the
  // prefix p feeds the namespace functions. With a single f element, //f is one node, as root and
  // namespace-uri-for-prefix require.
  qvtest::EvalDoc d(
      "<!DOCTYPE r [<!ATTLIST e k ID #IMPLIED><!ATTLIST f to IDREF #IMPLIED>]>"
      "<r xmlns:p='urn:p'><e k='a'/><f to='a'/></r>");
  const struct {
    const char *expr;
    const char *expected;
  } cases[] = {
      {"resolve-uri('../g;x?y#s', 'http://a/b/c/d;p?q')", "http://a/b/g;x?y#s"},
      {"string-join(sort(in-scope-prefixes(/r)), ',')", "p,xml"},
      {"namespace-uri-for-prefix('p', //f)", "urn:p"},
      {"name(root(//f)/*)", "r"},
      {"string-join((element-with-id('a')/name(), idref('a')/name()), ',')", "e,to"},
  };
  // The expected text goes in with the expression, so the helper has the right answer to compare a
  // result with.
  for (const auto &c : cases) qvtest::check_eval_under_alloc_failures(d, c.expr, c.expected);
}

}  // namespace
