// Namespace declarations a DTD gives by default (`<!ATTLIST e xmlns CDATA
// #FIXED "urn:x">`, `xmlns:p`): Namespaces in XML 1.0 binds them as if the
// start tag wrote them, so the element, its prefixed attributes and its
// descendants are in that namespace, and the written form declares it
// (libxml2 does the same). Every element's name and namespace, and the
// serialized text read back, are compared with libxml2 (linked in-process)
// on fixed and generated documents, under each parse option that changes the
// way a start tag is read.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <random>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

// "name=uri" of every element, in document order (prefixed names as written).
std::string libxml2_names(const std::string &text, bool *ok) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "t.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  *ok = doc != nullptr;
  std::string out;
  if (!doc) return out;
  std::vector<xmlNodePtr> stack;
  if (xmlNodePtr root = xmlDocGetRootElement(doc)) stack.push_back(root);
  while (!stack.empty()) {
    xmlNodePtr node = stack.back();
    stack.pop_back();
    std::string name = reinterpret_cast<const char *>(node->name);
    if (node->ns && node->ns->prefix) name = std::string(reinterpret_cast<const char *>(node->ns->prefix)) + ":" + name;
    out += name + "=" + (node->ns ? reinterpret_cast<const char *>(node->ns->href) : "") + " ";
    for (xmlAttrPtr a = node->properties; a; a = a->next)
      if (a->ns) out += std::string("@") + reinterpret_cast<const char *>(a->name) + "=" +
                        reinterpret_cast<const char *>(a->ns->href) + " ";
    std::vector<xmlNodePtr> children;
    for (xmlNodePtr c = node->children; c; c = c->next)
      if (c->type == XML_ELEMENT_NODE) children.push_back(c);
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  xmlFreeDoc(doc);
  return out;
}

std::string eval_string(QuorvelDocument *doc, const char *expression) {
  QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, expression);
  if (!result) return "(xpath failed)";
  char *text = quorvel_xpath_result_string(result);
  std::string out = text ? text : "";
  quorvel_free_string(text);
  quorvel_xpath_result_free(result);
  return out;
}

constexpr const char *kNames =
    "string-join(for $e in //* return (concat(name($e), '=', namespace-uri($e)),"
    " for $a in $e/@*[namespace-uri()] return concat('@', local-name($a), '=', namespace-uri($a))), ' ')";

// The names as the library reads `text` with `flags`, and those of its
// serialized form read back by libxml2.
struct Reading {
  bool parsed = false;
  std::string names, written_names;
};

// The streaming readers: a document built by the pull tree builder from
// the push tokenizer's events.
constexpr unsigned kPullTree = 1u << 30;

QuorvelDocument *pull_tree_document(const std::string &text) {
  QuorvelPull *pull = quorvel_pull_new(text.data(), text.size());
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelPullTree *tree = pull && doc ? quorvel_pull_tree_new(pull, doc) : nullptr;
  bool complete = false;
  QuorvelPullTreeStep step{};
  while (tree && quorvel_pull_tree_next(tree, &step) == QUORVEL_OK) {
    if (step.kind == QUORVEL_PULL_TREE_ERROR) break;
    if (step.kind == QUORVEL_PULL_TREE_END_DOCUMENT) {
      complete = true;
      break;
    }
  }
  quorvel_pull_tree_free(tree);
  quorvel_pull_free(pull);
  if (!complete) {
    quorvel_document_free(doc);
    return nullptr;
  }
  return doc;
}

Reading read_with(const std::string &text, unsigned flags) {
  Reading r;
  int status = 0;
  QuorvelDocument *doc = flags == kPullTree ? pull_tree_document(text)
                                            : quorvel_parse_string_flags(text.data(), text.size(), flags, &status);
  if (!doc) return r;
  r.parsed = true;
  r.names = eval_string(doc, kNames);
  if (!r.names.empty()) r.names += " ";
  if (char *written = quorvel_document_serialize(doc, nullptr)) {
    bool ok = false;
    r.written_names = libxml2_names(written, &ok);
    if (!ok) r.written_names = "(output not read back)";
    quorvel_free_string(written);
  }
  quorvel_document_free(doc);
  return r;
}

constexpr unsigned kFlagSets[] = {0, QUORVEL_PARSE_DTD_DEFAULTS, QUORVEL_PARSE_RECOVER,
                                  QUORVEL_PARSE_DROP_BLANK_TEXT | QUORVEL_PARSE_NO_POSITIONS, kPullTree};

void expect_as_libxml2(const std::string &text) {
  bool ok = false;
  const std::string expected = libxml2_names(text, &ok);
  ASSERT_TRUE(ok) << text;
  for (unsigned flags : kFlagSets) {
    const Reading r = read_with(text, flags);
    ASSERT_TRUE(r.parsed) << "flags " << flags << ": " << text;
    EXPECT_EQ(r.names, expected) << "flags " << flags << ": " << text;
    EXPECT_EQ(r.written_names, expected) << "written, flags " << flags << ": " << text;
  }
}

TEST(DefaultedNamespaces, BindAsWrittenDeclarations) {
  const char *cases[] = {
      // The default namespace, on the root and on an inner element.
      "<!DOCTYPE a [<!ATTLIST a xmlns CDATA #FIXED 'urn:d'>]><a><b/></a>",
      "<!DOCTYPE a [<!ATTLIST b xmlns CDATA #FIXED 'urn:d'>]><a><b><c/></b><c/></a>",
      // A prefix used by the element itself and by its attributes.
      "<!DOCTYPE x:a [<!ATTLIST x:a xmlns:x CDATA #FIXED 'urn:x'>]><x:a x:at='1'><x:b/></x:a>",
      // Written declarations win over the defaults.
      "<!DOCTYPE a [<!ATTLIST a xmlns CDATA 'urn:d' xmlns:p CDATA 'urn:p'>]>"
      "<a xmlns='urn:e' xmlns:p='urn:q'><p:b/><b/></a>",
      // An undeclaration as the default.
      "<!DOCTYPE a [<!ATTLIST b xmlns CDATA ''>]><a xmlns='urn:a'><b><c/></b></a>",
      // A value with a character reference.
      "<!DOCTYPE a [<!ATTLIST a xmlns CDATA 'urn:&#x78;' xmlns:e CDATA 'urn:e&#x2F;'>]><a><e:b/></a>",
      // Declared for an element name that never occurs.
      "<!DOCTYPE a [<!ATTLIST z xmlns CDATA 'urn:z'>]><a><b/></a>",
      // The suite's case: XInclude elements given their namespace by the DTD.
      "<!DOCTYPE book [<!ATTLIST intro id ID #IMPLIED>"
      "<!ATTLIST include xmlns CDATA #FIXED 'http://www.w3.org/2001/XInclude'>]>"
      "<book><intro id='intro'>x</intro><include href='chap1.xml'/></book>",
  };
  for (const char *text : cases) expect_as_libxml2(text);
}

// A default value is normalized as a written one is (XML 1.0 §3.3.3), so
// an entity reference in it is replaced. Kept difference: libxml2 binds the
// reference's text ("&u;") as the namespace name.
TEST(DefaultedNamespaces, EntityReferencesInTheValueAreReplaced) {
  const std::string text =
      "<!DOCTYPE a [<!ENTITY u 'urn:ent'><!ATTLIST a xmlns:e CDATA '&u;' xmlns CDATA 'urn:&u;/d'>]><a><e:b/></a>";
  for (unsigned flags : kFlagSets) {
    const Reading r = read_with(text, flags);
    ASSERT_TRUE(r.parsed) << flags;
    EXPECT_EQ(r.names, "a=urn:urn:ent/d e:b=urn:ent ") << flags;
    EXPECT_EQ(r.written_names, r.names) << flags;
  }
}

// A prefix is never bound to the empty URI (Namespaces in XML 1.0): a
// default `xmlns:p` whose references expand to nothing binds nothing, as an
// empty one does, so a `p:` name under it is refused by every reader alike.
// Kept difference: libxml2 binds the reference's text ("&e;").
TEST(DefaultedNamespaces, APrefixDefaultedToNothingBindsNothing) {
  const char *refused[] = {
      "<!DOCTYPE a [<!ATTLIST a xmlns:p CDATA ''>]><a><p:b/></a>",
      "<!DOCTYPE a [<!ENTITY e ''><!ATTLIST a xmlns:p CDATA '&e;'>]><a><p:b/></a>",
      "<!DOCTYPE a [<!ENTITY e ''><!ENTITY f '&e;&e;'><!ATTLIST a xmlns:p CDATA #FIXED '&f;'>]><a p:x='1'/>",
  };
  for (const char *text : refused)
    for (unsigned flags : kFlagSets)
      if (!(flags & QUORVEL_PARSE_RECOVER)) {
        EXPECT_FALSE(read_with(text, flags).parsed) << flags << ": " << text;
      }
  // Not empty through its references: bound.
  const std::string bound = "<!DOCTYPE a [<!ENTITY e ''><!ATTLIST a xmlns:p CDATA '&e;urn:p&e;'>]><a><p:b/></a>";
  for (unsigned flags : kFlagSets) {
    const Reading r = read_with(bound, flags);
    ASSERT_TRUE(r.parsed) << flags;
    EXPECT_EQ(r.names, "a= p:b=urn:p ") << flags;
  }
}

// An empty default value is a value: the attribute is given, empty (as
// xmllint --dtdattr gives it), and an empty default namespace undeclares.
TEST(DefaultedNamespaces, EmptyDefaultValuesAreGiven) {
  const std::string text = "<!DOCTYPE a [<!ATTLIST a x CDATA '' y CDATA #FIXED ''>]><a/>";
  int status = 0;
  QuorvelDocument *doc =
      quorvel_parse_string_flags(text.data(), text.size(), QUORVEL_PARSE_DTD_DEFAULTS, &status);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(eval_string(doc, "concat(count(/a/@*), '|', /a/@x, '|', /a/@y)"), "2||");
  quorvel_document_free(doc);
}

// Documents from a few element names, some given a default or a prefixed
// namespace by the DTD, some declaring their own, nested at random.
std::string generated(std::mt19937 &rng) {
  const char *names[] = {"a", "b", "c", "p:d", "q:e"};
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  std::string dtd = "<!DOCTYPE a [";
  for (const char *name : names) {
    switch (pick(5)) {
      case 0: dtd += std::string("<!ATTLIST ") + name + " xmlns CDATA 'urn:" + name[0] + "'>"; break;
      case 1: dtd += std::string("<!ATTLIST ") + name + " xmlns:p CDATA #FIXED 'urn:p" + name[0] + "'>"; break;
      case 2: dtd += std::string("<!ATTLIST ") + name + " xmlns:q CDATA 'urn:q' at CDATA 'v'>"; break;
      default: break;
    }
  }
  dtd += "]>";
  // Prefixes stay bound wherever they are used: the root declares both.
  std::string body = "<a xmlns:p='urn:root-p' xmlns:q='urn:root-q'>";
  std::vector<std::string> open;
  for (int steps = 0; steps < 12; ++steps) {
    if (!open.empty() && pick(3) == 0) {
      body += "</" + open.back() + ">";
      open.pop_back();
      continue;
    }
    const std::string name = names[pick(5)];
    std::string tag = "<" + name;
    if (pick(4) == 0) tag += " xmlns='urn:own'";
    if (pick(4) == 0) tag += " xmlns:p='urn:own-p'";
    if (pick(3) == 0) tag += " p:at='1'";
    if (pick(3) == 0) {
      body += tag + "/>";
    } else {
      body += tag + ">t";
      open.push_back(name);
    }
  }
  while (!open.empty()) {
    body += "</" + open.back() + ">";
    open.pop_back();
  }
  return dtd + body + "</a>";
}

TEST(DefaultedNamespaces, GeneratedDocumentsAsLibxml2) {
  std::mt19937 rng(20261217);
  for (int i = 0; i < 300; ++i) expect_as_libxml2(generated(rng));
}

}  // namespace
