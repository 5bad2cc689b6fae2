// Elements and attributes in an entity's replacement text take the
// namespace bindings in scope where the entity is referenced (Namespaces in
// XML): a prefix bound around one reference and not around another is an
// error at the second one. The tree parser, push SAX, the pull reader and
// iterparse give the same verdict at the same place; libxml2 (linked
// in-process) is the oracle, with the differences kept listed.
#include <gtest/gtest.h>
#include <libxml/parser.h>

#include <cstring>
#include <string>

#include "quorvel.h"

namespace {

// libxml2's verdict with entities substituted: no error of any kind (the
// namespace errors it finds in an entity's text are reported apart from
// the context's flags, so each reported error is counted).
void count_error(void *user, const xmlError *error) {
  if (error && error->level >= XML_ERR_ERROR) ++*static_cast<int *>(user);
}

bool libxml2_accepts(const std::string &text) {
  int errors = 0;
  xmlSetStructuredErrorFunc(&errors, reinterpret_cast<xmlStructuredErrorFunc>(count_error));
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "scope.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOENT);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  bool ok = doc && errors == 0;
  xmlFreeDoc(doc);
  return ok;
}

struct Row {
  const char *document;
  bool accepted;      // the Namespaces in XML verdict
  const char *kept;   // why libxml2 answers otherwise, or NULL
};

constexpr const char *kOnce =
    "libxml2 parses an entity's text once, at its first reference, and copies the nodes at later ones: "
    "a prefix unbound only at a later reference goes unreported";

constexpr Row kRows[] = {
    {"<!DOCTYPE r [<!ENTITY e '<p:x/>'>]><r xmlns:p='u'>&e;</r>", true, nullptr},
    {"<!DOCTYPE r [<!ENTITY e '<p:x/>'>]><r>&e;</r>", false, nullptr},
    {"<!DOCTYPE r [<!ENTITY e '<p:x/>'>]><r>&e;<a xmlns:p='v'>&e;</a></r>", false, nullptr},
    {"<!DOCTYPE r [<!ENTITY e '<p:x/>'>]><r><a xmlns:p='u'>&e;</a>&e;</r>", false, kOnce},
    {"<!DOCTYPE r [<!ENTITY e '<p:x/>'>]><r><a xmlns:p='u'>&e;</a><b xmlns:p='v'>&e;</b></r>", true, nullptr},
    {"<!DOCTYPE r [<!ENTITY e '<x p:a=\"1\"/>'>]><r><a xmlns:p='u'>&e;</a><b>&e;</b></r>", false, kOnce},
    {"<!DOCTYPE r [<!ENTITY e '<x p:a=\"1\"/>'>]><r><b>&e;</b><a xmlns:p='u'>&e;</a></r>", false, nullptr},
    {"<!DOCTYPE r [<!ENTITY e '<x a:z=\"1\" b:z=\"2\"/>'>]><r xmlns:a='u'><a xmlns:b='v'>&e;</a>"
     "<b xmlns:b='u'>&e;</b></r>",
     false, kOnce},
    {"<!DOCTYPE r [<!ENTITY f '<q>&e;</q>'><!ENTITY e '<p:x/>'>]><r><a xmlns:p='u'>&f;</a>&f;</r>", false, kOnce},
    {"<!DOCTYPE r [<!ENTITY f '<q xmlns:p=\"w\">&e;</q>'><!ENTITY e '<p:x/>'>]><r>&f;<a>&f;</a></r>", true, nullptr},
    {"<!DOCTYPE r [<!ENTITY e '<p:x xmlns:p=\"u\"/>'>]><r>&e;<a xmlns:p='v'>&e;</a></r>", true, nullptr},
    {"<!DOCTYPE r [<!ENTITY e 'text &amp; <x/>'>]><r xmlns='u'>&e;<a xmlns=''>&e;</a></r>", true, nullptr},
};

struct Verdict {
  bool accepted = true;
  int line = 0, column = 0;
};

Verdict tree_verdict(const std::string &text) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  Verdict v;
  v.accepted = doc != nullptr;
  quorvel_document_free(doc);
  return v;
}

void on_error(void *user, const char *, int32_t line, int32_t column) {
  auto *v = static_cast<Verdict *>(user);
  if (!v->accepted) return;
  v->accepted = false;
  v->line = line;
  v->column = column;
}

Verdict sax_verdict(const std::string &text) {
  QuorvelSaxHandlers handlers{};
  handlers.error = on_error;
  Verdict v;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &v);
  if (!p) return Verdict{false};
  // Two pieces, cut in the middle, as a push parser is fed.
  size_t half = text.size() / 2;
  if (quorvel_sax_parser_feed(p, text.data(), half, 0) != 0 ||
      quorvel_sax_parser_feed(p, text.data() + half, text.size() - half, 1) != 0)
    v.accepted = false;
  quorvel_sax_parser_free(p);
  return v;
}

Verdict pull_verdict(const std::string &text) {
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  Verdict v;
  if (!p) return Verdict{false};
  while (QuorvelPullEvent *event = quorvel_pull_next(p))
    if (event->kind == QUORVEL_PULL_ERROR) v.accepted = false;  // an error event
  quorvel_pull_error_position(p, &v.line, &v.column);
  if (v.line) v.accepted = false;
  quorvel_pull_free(p);
  return v;
}

Verdict iterparse_verdict(const std::string &text) {
  QuorvelIterparse *it = quorvel_iterparse_new(text.data(), text.size());
  Verdict v;
  if (!it) return Verdict{false};
  while (quorvel_iterparse_next(it)) {
  }
  if (quorvel_iterparse_error(it)) {
    v.accepted = false;
    quorvel_iterparse_error_position(it, &v.line, &v.column);
  }
  quorvel_iterparse_free(it);
  return v;
}

TEST(EntityNamespaceScope, EveryReaderAgreesWithNamespacesInXml) {
  for (const Row &row : kRows) {
    std::string text = row.document;
    Verdict tree = tree_verdict(text), sax = sax_verdict(text), pull = pull_verdict(text),
            iter = iterparse_verdict(text);
    EXPECT_EQ(tree.accepted, row.accepted) << text;
    EXPECT_EQ(sax.accepted, row.accepted) << text;
    EXPECT_EQ(pull.accepted, row.accepted) << text;
    EXPECT_EQ(iter.accepted, row.accepted) << text;
    if (!row.accepted) {
      // The error is at the reference: line 1, past the internal subset.
      EXPECT_EQ(sax.line, 1) << text;
      EXPECT_GT(sax.column, static_cast<int>(text.find(']'))) << text;
      EXPECT_EQ(pull.line, sax.line) << text;
      EXPECT_EQ(pull.column, sax.column) << text;
      EXPECT_EQ(iter.line, sax.line) << text;
      EXPECT_EQ(iter.column, sax.column) << text;
    }
    bool peer = libxml2_accepts(text);
    if (row.kept)
      EXPECT_NE(peer, row.accepted) << "kept difference no longer holds: " << text;
    else
      EXPECT_EQ(peer, row.accepted) << "libxml2: " << text;
  }
}

// An entity that uses a prefix bound around it and declares bindings of
// its own is checked again in each new scope; nested ten deep that would
// be exponential work, which a budget stops with an error instead.
TEST(EntityNamespaceScope, RepeatedChecksAreBounded) {
  std::string text = "<!DOCTYPE r [<!ENTITY e0 '<p:x/>'>";
  for (int level = 1; level <= 10; ++level) {
    std::string inner = "<p:y xmlns:q" + std::to_string(level) + "=\"v\">&e" + std::to_string(level - 1) + ";</p:y>";
    std::string body;
    for (int i = 0; i < 10; ++i) body += inner;
    text += "<!ENTITY e" + std::to_string(level) + " '" + body + "'>";
  }
  text += "]><r xmlns:p='u'>&e10;</r>";
  Verdict v = sax_verdict(text);
  EXPECT_FALSE(v.accepted);
  EXPECT_FALSE(tree_verdict(text).accepted);
}

}  // namespace
