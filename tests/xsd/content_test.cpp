// Content models: child sequences against `all` groups, sequences,
// choices, occurrences, substitution groups, wildcards and open content.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "schema/xsd/content/content.h"
#include "schema/xsd/model/lookup.h"
#include "xsd/xsd_fixture.h"

namespace {

using xsdtest::compile;
using xsdtest::schema;

// Each child is a local name, optionally preceded by "{uri}".
int content(QuorvelXsd *xsd, const char *element, const std::vector<std::string> &children) {
  // These vectors own the split strings; the arrays handed to the checker merely point into them,
  // so they have to live until the call returns.
  std::vector<std::string> names, uris;
  for (const std::string &c : children) {
    // For "{urn:y}any" the brace closes at index 6, so the namespace is the five characters from
    // index 1, "urn:y", and the name starts at index 7, "any". A child without a leading brace
    // keeps its whole text as the name and gets an empty namespace.
    size_t close = c[0] == '{' ? c.find('}') : std::string::npos;
    uris.push_back(close == std::string::npos ? "" : c.substr(1, close - 1));
    names.push_back(close == std::string::npos ? c : c.substr(close + 1));
  }
  // Pointers are collected in a second pass, after both vectors have stopped growing. Taken during
  // the first pass, they could dangle once a push_back moved the strings.
  std::vector<const char *> name_ptrs, uri_ptrs;
  for (size_t i = 0; i < names.size(); ++i) {
    name_ptrs.push_back(names[i].c_str());
    // A null pointer, not an empty string, stands for a child in no namespace.
    uri_ptrs.push_back(uris[i].empty() ? nullptr : uris[i].c_str());
  }
  // The answer is 1 where the children fit, 0 where they do not and -1 where the question cannot
  // be answered, as for an undeclared element.
  return quorvel_xsd_content_valid(xsd, element, name_ptrs.data(), uri_ptrs.data(), names.size());
}

// The same check through a content cache and its deterministic automata:
// children are numbered by name and namespace, the same numbers for the
// whole life of the cache. -2 where the element has no model of its own
// (the public entry answers those without a content check).
struct CachedChecker {
  // The schema is borrowed and has to outlive the checker. The tests declare the checker after the
  // compile result, so it is destroyed first.
  explicit CachedChecker(QuorvelXsd *schema) : xsd(schema) {}
  QuorvelXsd *xsd;
  // Owned by this object and kept across calls to check(), which is what lets later lists reuse
  // the steps worked out for earlier ones.
  XsdContentCache *cache = xsd_content_cache_new();
  // Keyed by the child as written, braces included, so that a and {urn:x}a get different numbers
  // although their local names are equal.
  std::map<std::string, uint32_t> numbers;
  ~CachedChecker() { xsd_content_cache_free(cache); }

  // Does by hand what the public entry does from an element name: finds the declaration, then its
  // complex type, and passes that type's top particle to the cached check. Strings are split as in
  // content(), with a number added for each child.
  int check(const char *element, const std::vector<std::string> &children) {
    const XsdElementDecl *decl = xsd_find_element(xsd, element);
    const XsdComplexType *type = decl && decl->type_name ? xsd_find_complex(xsd, decl->type_name) : nullptr;
    // Covers undeclared elements, simple types and complex types without a particle, which have no
    // model to pass on. Callers have to treat -2 as no verdict and not as a refusal.
    if (!type || !type->first_child) return -2;
    std::vector<std::string> names, uris;
    std::vector<uint32_t> symbols;
    for (const std::string &c : children) {
      size_t close = c[0] == '{' ? c.find('}') : std::string::npos;
      uris.push_back(close == std::string::npos ? "" : c.substr(1, close - 1));
      names.push_back(close == std::string::npos ? c : c.substr(close + 1));
      // The map's size is read before the insertion, so a new child gets the next free number, and
      // emplace leaves a known child's number alone. The list b, a, b on a fresh checker gives 0,
      // 1, 0. Renumbering per call would make the cached steps refer to other children.
      symbols.push_back(numbers.emplace(c, static_cast<uint32_t>(numbers.size())).first->second);
    }
    std::vector<const char *> name_ptrs, uri_ptrs;
    for (size_t i = 0; i < names.size(); ++i) {
      name_ptrs.push_back(names[i].c_str());
      uri_ptrs.push_back(uris[i].empty() ? nullptr : uris[i].c_str());
    }
    // Names and namespaces go along with the numbers, so the three arrays have to be parallel and
    // names.size() long.
    return xsd_content_valid_cached(cache, xsd, type->first_child, xsd->target_namespace, name_ptrs.data(),
                                    uri_ptrs.data(), symbols.data(), names.size());
  }
};

// Gives the occurrence rows a list of n equal children; n must not be negative.
std::vector<std::string> repeat(const std::string &name, int n) { return std::vector<std::string>(n, name); }

// An element of the compiled schema, the children to offer it and the verdict: 1 for a fit, 0 for
// none and -1 for an element that is not declared.
struct Case {
  const char *element;
  std::vector<std::string> children;
  int expected;
};

// One schema holds all the models, so that a single compile and a single cache serve many rows. It
// is written without a target namespace, which makes the bare child names match and leaves ##other
// to stand for names that have a namespace. The last three models have bounds from a hundred
// million up to the largest 32-bit signed value, which a checker could not unroll copy by copy.
const char *kModels =
    "<xs:element name='all'><xs:complexType><xs:all><xs:element name='a'/><xs:element name='b'/></xs:all>"
    "</xs:complexType></xs:element>"
    "<xs:element name='optAll'><xs:complexType><xs:all><xs:element name='a' minOccurs='0'/></xs:all>"
    "</xs:complexType></xs:element>"
    "<xs:element name='twoThree'><xs:complexType><xs:sequence><xs:element name='a' minOccurs='2' maxOccurs='3'/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:element name='many'><xs:complexType><xs:sequence><xs:element name='a' minOccurs='2' "
    "maxOccurs='unbounded'/><xs:element name='b'/></xs:sequence></xs:complexType></xs:element>"
    "<xs:element name='choice'><xs:complexType><xs:choice maxOccurs='2'><xs:element name='a'/>"
    "<xs:element name='b'/></xs:choice></xs:complexType></xs:element>"
    "<xs:element name='emptyChoice'><xs:complexType><xs:sequence><xs:choice/><xs:element name='a'/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:group name='g'><xs:sequence><xs:element name='x'/><xs:element name='y' minOccurs='0'/></xs:sequence>"
    "</xs:group>"
    "<xs:element name='grouped'><xs:complexType><xs:sequence><xs:group ref='g' maxOccurs='2'/>"
    "</xs:sequence></xs:complexType></xs:element>"
    "<xs:element name='head' type='xs:string'/>"
    "<xs:element name='middle' type='xs:string' substitutionGroup='head'/>"
    "<xs:element name='member' type='xs:string' substitutionGroup='middle'/>"
    "<xs:element name='subst'><xs:complexType><xs:sequence><xs:element ref='head'/></xs:sequence>"
    "</xs:complexType></xs:element>"
    "<xs:element name='text' type='xs:string'/>"
    "<xs:element name='untyped'><xs:complexType/></xs:element>"
    "<xs:element name='other'><xs:complexType><xs:sequence><xs:any namespace='##other'/></xs:sequence>"
    "</xs:complexType></xs:element>"
    "<xs:element name='listed'><xs:complexType><xs:sequence><xs:any namespace='##local urn:x' "
    "maxOccurs='unbounded'/></xs:sequence></xs:complexType></xs:element>"
    "<xs:element name='huge'><xs:complexType><xs:sequence><xs:element name='a' maxOccurs='2147483647'/>"
    "<xs:element name='b'/></xs:sequence></xs:complexType></xs:element>"
    "<xs:element name='large'><xs:complexType><xs:sequence maxOccurs='100000000'><xs:element name='a' "
    "minOccurs='0' maxOccurs='100000000'/><xs:element name='b'/></xs:sequence></xs:complexType></xs:element>"
    "<xs:element name='needsMany'><xs:complexType><xs:sequence><xs:element name='a' minOccurs='100000000' "
    "maxOccurs='100000000'/></xs:sequence></xs:complexType></xs:element>";

TEST(XsdContent, Models) {
  auto r = compile(schema(kModels));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  QuorvelXsd *x = r.xsd.get();
  // 3000 a children and a closing b: a long list, yet far below the upper bound of huge.
  std::vector<std::string> big = repeat("a", 3000);
  big.push_back("b");
  // Repetition is easiest to see in two rows. For grouped, x y x is two rounds of the group, with
  // y left out of the second. For large, b a a b b is three rounds of its sequence: b alone, then
  // a a b, then b alone. The choice takes two rounds at most, so b a fits and b a a does not. The
  // subst rows reach member through middle, so substitution has to work over more than one step.
  const Case cases[] = {
      {"all", {"b", "a"}, 1},
      {"all", {"a", "b"}, 1},
      {"all", {"a", "a"}, 0},
      {"all", {"a"}, 0},
      {"all", {}, 0},
      {"all", {"a", "b", "c"}, 0},
      {"optAll", {}, 1},
      {"twoThree", repeat("a", 1), 0},
      {"twoThree", repeat("a", 2), 1},
      {"twoThree", repeat("a", 3), 1},
      {"twoThree", repeat("a", 4), 0},
      {"many", {"a", "a", "b"}, 1},
      {"many", {"a", "b"}, 0},
      {"many", {"a", "a", "a", "a", "a", "b"}, 1},
      {"choice", {"b", "a"}, 1},
      {"choice", {"b", "a", "a"}, 0},
      {"emptyChoice", {"a"}, 1},
      {"grouped", {"x", "y", "x"}, 1},
      {"grouped", {"x", "x"}, 1},
      {"grouped", {"y"}, 0},
      {"grouped", {}, 0},
      {"subst", {"head"}, 1},
      {"subst", {"middle"}, 1},
      {"subst", {"member"}, 1},
      {"subst", {"text"}, 0},
      {"text", {}, 1},
      {"text", {"a"}, 0},
      {"untyped", {}, 1},
      {"untyped", {"a"}, 0},
      {"other", {"{urn:y}any"}, 1},
      {"other", {"local"}, 0},
      {"listed", {"plain", "{urn:x}in", "plain"}, 1},
      {"listed", {"{urn:y}out"}, 0},
      // bounds far beyond the children change nothing and cost nothing
      {"huge", big, 1},
      {"huge", {"b"}, 0},
      {"large", {"b", "a", "a", "b", "b"}, 1},
      {"large", {"a"}, 0},
      {"needsMany", repeat("a", 5), 0},
      {"undeclared", {}, -1},
  };
  for (const Case &c : cases) {
    std::string shown = c.element;
    // Keeps failure messages readable: a child name over 20 characters is cut to dots, and a list
    // of more than 20 children is replaced by its count on the next line.
    for (const std::string &child : c.children) (shown += ' ') += child.size() > 20 ? "..." : child;
    if (c.children.size() > 20) shown = std::string(c.element) + " (" + std::to_string(c.children.size()) + ")";
    EXPECT_EQ(content(x, c.element, c.children), c.expected) << shown;
  }
  // Through one cache, twice: the second round reads every step the first
  // one computed.
  CachedChecker cached(x);
  for (int round = 0; round < 2; ++round) {
    for (const Case &c : cases) {
      int verdict = cached.check(c.element, c.children);
      // Rows such as text, untyped and undeclared have no model to hand to the cache, and their
      // verdicts were checked through the public entry above.
      if (verdict != -2) {
        EXPECT_EQ(verdict, c.expected) << c.element << " " << c.children.size() << " round " << round;
      }
    }
  }
}

TEST(XsdContent, AutomataAgreeWithTheSimulationOnEveryShortList) {
  // Every list of up to five children over four names, through the
  // simulated graph and through one cache's automata: they agree.
  auto r = compile(schema(kModels + std::string(
                              "<xs:element name='mixedModel'><xs:complexType><xs:sequence>"
                              "<xs:choice minOccurs='0' maxOccurs='2'><xs:element name='a'/><xs:sequence>"
                              "<xs:element name='b'/><xs:element name='c' minOccurs='0'/></xs:sequence></xs:choice>"
                              "<xs:any namespace='##other' "
                              "minOccurs='0'/></xs:sequence></xs:complexType></xs:element>")));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  QuorvelXsd *x = r.xsd.get();
  // Three plain names and one from a foreign namespace, which the ##other wildcards need in order
  // to match anything. A name foreign to a given model, like c for twoThree, also tests the
  // refusals.
  const char *alphabet[] = {"a", "b", "c", "{urn:o}z"};
  CachedChecker cached(x);
  int disagreements = 0, fits = 0;
  // The elements listed need a model of their own: a -2 from the cached check would be counted as
  // a disagreement.
  for (const char *element : {"mixedModel", "many", "choice", "grouped", "other", "listed", "twoThree", "subst"}) {
    for (int length = 0; length <= 5; ++length) {
      // Becomes 4 to the power of length, the number of lists of that length. Length 0 leaves it
      // at 1, which is the empty list. Over lengths 0 to 5 that makes 1365 lists for each element.
      int combinations = 1;
      for (int i = 0; i < length; ++i) combinations *= 4;
      for (int n = 0; n < combinations; ++n) {
        std::vector<std::string> children;
        // Reads n as a number in base 4, lowest digit first, each digit choosing a child. For
        // length 3 and n = 6 the digits are 2, 1, 0 and the list is c, b, a. Counting n through
        // all combinations gives each list exactly once.
        for (int i = 0, k = n; i < length; ++i, k /= 4) children.push_back(alphabet[k % 4]);
        int simulated = content(x, element, children);
        fits += simulated == 1;
        // Differences are counted and asserted once after the loops, which avoids a flood of
        // messages when one fault touches thousands of lists.
        if (cached.check(element, children) != simulated) ++disagreements;
      }
    }
  }
  EXPECT_EQ(disagreements, 0);
  // Two checkers that refuse everything would agree as well, so some lists have to fit for the
  // comparison to mean anything.
  EXPECT_GT(fits, 20);  // the lists are not all turned away
}

TEST(XsdContent, UndefinedGroupIsAnEmptyParticle) {
  // The reference check refuses such schemas; the content check itself
  // still treats a missing group as empty.
  auto r = compile(schema(""));
  // The particles are built by hand because a compiled schema could not hold such a reference.
  // Value initialisation zeroes the fields not set below, so no stray child or sibling pointers
  // are left.
  XsdParticle a{}, ref{};
  a.kind = kParticleElement;
  a.name = const_cast<char *>("a");
  a.min_occurs = a.max_occurs = 1;
  ref.kind = kParticleGroupRef;
  ref.name = const_cast<char *>("undefined");
  ref.min_occurs = ref.max_occurs = 1;
  // The missing group stands before a, so the check has to pass over it to reach the element.
  ref.next_sibling = &a;
  XsdParticle sequence{};
  sequence.kind = kParticleSequence;
  sequence.min_occurs = sequence.max_occurs = 1;
  // The finished model is a sequence of the undefined group and then a, each wanted exactly once.
  // All three particles live on the stack and have to outlast the calls below.
  sequence.first_child = &ref;
  const char *names[] = {"a"};
  // The lone a fits although the group is required once, since a missing group asks for no
  // children.
  EXPECT_EQ(xsd_content_valid(r.xsd.get(), &sequence, nullptr, names, nullptr, 1), 1);
  // With a count of 0 the required a is absent, so the list fails: the empty group does not make
  // its neighbours optional. A null particle, on the next line, gives -1 because there is no model
  // to judge by.
  EXPECT_EQ(xsd_content_valid(r.xsd.get(), &sequence, nullptr, names, nullptr, 0), 0);
  EXPECT_EQ(xsd_content_valid(r.xsd.get(), nullptr, nullptr, names, nullptr, 0), -1);
}

TEST(XsdContent, NullArguments) {
  auto r = compile(schema("<xs:element name='e' type='xs:string'/>"));
  const char *names[] = {"a"};
  EXPECT_EQ(quorvel_xsd_content_valid(nullptr, "e", names, nullptr, 1), -1);
  EXPECT_EQ(quorvel_xsd_content_valid(r.xsd.get(), nullptr, names, nullptr, 1), -1);
  // A null name array is an error only together with a nonzero count. The same call with a count
  // of 0 is a valid empty list and fits e, whose simple type allows no child elements.
  EXPECT_EQ(quorvel_xsd_content_valid(r.xsd.get(), "e", nullptr, nullptr, 1), -1);
  EXPECT_EQ(quorvel_xsd_content_valid(r.xsd.get(), "e", nullptr, nullptr, 0), 1);
}

TEST(XsdContent, OpenContent) {
  // Two elements with the same a, b sequence and the same wildcard for urn:w, differing in the
  // mode alone, so any difference in verdict comes from the mode.
  const std::string body =
      "<xs:element name='inter'><xs:complexType><xs:openContent mode='interleave'><xs:any namespace='urn:w'/>"
      "</xs:openContent><xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence></xs:complexType>"
      "</xs:element>"
      "<xs:element name='suffix'><xs:complexType><xs:openContent mode='suffix'><xs:any namespace='urn:w'/>"
      "</xs:openContent><xs:sequence><xs:element name='a'/><xs:element name='b'/></xs:sequence></xs:complexType>"
      "</xs:element>";
  auto r = compile(schema(body, "version='1.1'"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  QuorvelXsd *x = r.xsd.get();
  // Interleave lets urn:w children stand before, between and after a and b, while suffix lets them
  // follow the finished sequence and nowhere else. A child from urn:v is refused even under
  // interleave, since the wildcard names one namespace.
  const Case cases[] = {
      {"inter", {"{urn:w}w", "a", "{urn:w}w", "b", "{urn:w}w"}, 1},
      {"inter", {"a", "b"}, 1},
      {"inter", {"a", "{urn:v}w", "b"}, 0},
      {"suffix", {"a", "b", "{urn:w}w", "{urn:w}w"}, 1},
      {"suffix", {"a", "{urn:w}w", "b"}, 0},
      {"suffix", {"{urn:w}w", "a", "b"}, 0},
  };
  // Open content has to be part of the automata too, so the rows run through the public entry and
  // through the cache, against the same expected verdict.
  CachedChecker cached(x);
  for (const Case &c : cases) {
    EXPECT_EQ(content(x, c.element, c.children), c.expected) << c.element;
    EXPECT_EQ(cached.check(c.element, c.children), c.expected) << c.element << " through the cache";
  }

  // XML Schema 1.0 has no open content: read as 1.0 at the caller's
  // request, the schema is refused.
  auto plain = compile(schema(body), 10);
  EXPECT_EQ(plain.status, QUORVEL_ERROR_PARSE);
}

TEST(XsdContent, DefaultOpenContentApplies) {
  auto r = compile(schema("<xs:defaultOpenContent><xs:any namespace='##any'/></xs:defaultOpenContent>"
                          "<xs:element name='e'><xs:complexType><xs:sequence><xs:element name='a'/></xs:sequence>"
                          "</xs:complexType></xs:element>"
                          "<xs:element name='empty'><xs:complexType/></xs:element>",
                          "version='1.1'"));
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  // The default is declared without a mode, which means interleave: x is taken before a and y
  // after it.
  EXPECT_EQ(content(r.xsd.get(), "e", {"x", "a", "y"}), 1);
  // Not applied to an empty type unless appliesToEmpty is true.
  EXPECT_EQ(content(r.xsd.get(), "empty", {"x"}), 0);
}

}  // namespace

namespace {

TEST(XsdContent, ModelsTooLargeToBuildDoNotFit) {
  // g0 holds g1 twice, g1 holds g2 twice, ...: 2^40 element particles.
  std::string body = "<xs:group name='g40'><xs:sequence><xs:element name='a' minOccurs='0'/></xs:sequence>"
                     "</xs:group>";
  // Defines g0 to g39, each holding the next group twice. The text grows by one definition a round
  // while the expanded model doubles.
  for (int i = 0; i < 40; ++i) {
    // Refers to a group that the next round defines; the chain ends with g40, which was written
    // before the loop and holds the element.
    std::string next = xsdtest::cat({"g", std::to_string(i + 1)});
    body += xsdtest::cat({"<xs:group name='g", std::to_string(i), "'><xs:sequence><xs:group ref='", next,
                          "'/><xs:group ref='", next, "'/></xs:sequence></xs:group>"});
  }
  body += "<xs:element name='e'><xs:complexType><xs:sequence><xs:group ref='g0'/></xs:sequence></xs:complexType>"
          "</xs:element>";
  auto r = xsdtest::compile(xsdtest::schema(body));
  // Compiling has to succeed, as the schema is short and no group contains itself. The size
  // matters only when a content check expands g0.
  ASSERT_EQ(r.status, QUORVEL_OK) << r.error();
  const char *names[] = {"a"};
  // The verdict is 0 and not -1: a model too large to build is reported as children that do not
  // fit, even though a single optional a is all that was offered.
  EXPECT_EQ(quorvel_xsd_content_valid(r.xsd.get(), "e", names, nullptr, 1), 0);
}

}  // namespace
