// References to entities the document declares read alike by every reader:
// the tree parser, push SAX (fed whole and byte by byte), the pull reader
// and iterparse give the same elements, attributes and text (the
// replacement text, markup in it included, attribute values normalised),
// and the same verdict, at the same place, for a reference to an entity
// that is not declared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

// Elements as "<name a=[value]>", text and CDATA sections as "[text]"
// (adjacent runs joined),
// end tags as "</name>".
struct Flat {
  std::string out;
  // True while out ends in the closing bracket of a text run, which is what lets the next piece of
  // text join that run.
  bool in_text = false;
  // Readers cut text at different places, so pieces have to merge for the results to compare
  // equal: "a" gives [a], and "b" after it removes the bracket and gives [ab]. An empty piece is
  // skipped, or it would leave a stray [] behind.
  void text(const char *bytes, size_t length) {
    if (!length) return;
    if (in_text) out.pop_back();
    else out += '[';
    out.append(bytes, length);
    out += ']';
    in_text = true;
  }
  // Attributes come as name and value in turn, ended by a null pointer; a null list means there
  // are none. A tag closes the current text run, so text after it opens a new bracket.
  void start(const char *name, const char *const *attrs) {
    in_text = false;
    out += '<';
    out += name;
    for (; attrs && *attrs; attrs += 2) out += std::string(" ") + attrs[0] + "=[" + attrs[1] + "]";
    out += '>';
  }
  void end(const char *name) {
    in_text = false;
    out += std::string("</") + name + ">";
  }
};

// Turns a tree into the notation the event readers produce. Comments and processing instructions
// are passed over without ending the text run, so the text on both sides of one is joined, as it
// is for the event readers, which do not record them either.
void flatten_element(Flat &flat, QuorvelElement *element) {
  std::vector<std::string> pairs;
  for (QuorvelAttribute *a = quorvel_element_first_attribute(element); a; a = quorvel_attribute_next(a)) {
    pairs.push_back(quorvel_attribute_get_name(a));
    pairs.push_back(quorvel_attribute_get_value(element, a));
  }
  // The pointers are collected only once pairs is complete: a push_back that makes the vector grow
  // moves its strings and can leave earlier c_str() pointers dangling.
  std::vector<const char *> attrs;
  for (const std::string &p : pairs) attrs.push_back(p.c_str());
  attrs.push_back(nullptr);
  QuorvelNode *node = quorvel_element_as_node(element);
  const char *name = quorvel_element_name(element);
  flat.start(name, attrs.data());
  for (QuorvelNode *child = quorvel_node_first_child(node); child; child = quorvel_node_next_sibling(child)) {
    if (quorvel_node_get_type(child) == QUORVEL_NODE_ELEMENT) {
      flatten_element(flat, quorvel_node_as_element(child));
    } else if (quorvel_node_get_type(child) == QUORVEL_NODE_TEXT || quorvel_node_get_type(child) == QUORVEL_NODE_CDATA) {
      const char *text = quorvel_text_node_get_content(child);
      flat.text(text, std::strlen(text));
    }
  }
  flat.end(name);
}

// The outcome of one reader. On failure flat stays empty, and line and column tell where the
// reader stopped.
struct Reading {
  std::string flat;
  bool failed = false;
  int line = 0, column = 0;
};

// Reports failure without a position, which is why the comparison of places leaves the tree parser
// out.
Reading tree_reading(const std::string &text) {
  Reading r;
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  if (!doc) {
    r.failed = true;
    return r;
  }
  Flat flat;
  flatten_element(flat, quorvel_document_root(doc));
  r.flat = flat.out;
  quorvel_document_free(doc);
  return r;
}

struct SaxRun {
  Flat flat;
  Reading reading;
};

// Feeds the text in pieces of the given size, which must not be 0 or the loop would not advance.
// The handlers are plain function pointers and cannot capture anything, so they reach their state
// through the user pointer, a SaxRun.
Reading sax_reading(const std::string &text, size_t piece) {
  QuorvelSaxHandlers handlers{};
  handlers.start_element = [](void *u, const char *name, const char **attrs) {
    static_cast<SaxRun *>(u)->flat.start(name, attrs);
  };
  handlers.end_element = [](void *u, const char *name) { static_cast<SaxRun *>(u)->flat.end(name); };
  handlers.characters = [](void *u, const char *bytes, uint64_t length) {
    static_cast<SaxRun *>(u)->flat.text(bytes, length);
  };
  handlers.cdata = [](void *u, const char *bytes) { static_cast<SaxRun *>(u)->flat.text(bytes, std::strlen(bytes)); };
  handlers.error = [](void *u, const char *, int32_t line, int32_t column) {
    Reading &r = static_cast<SaxRun *>(u)->reading;
    // Keeps the place of the first error should more than one be reported.
    if (r.failed) return;
    r.failed = true;
    r.line = line;
    r.column = column;
  };
  SaxRun run;
  QuorvelSaxParser *p = quorvel_sax_parser_create(&handlers, &run);
  for (size_t at = 0; p && at < text.size() && !run.reading.failed; at += piece) {
    // The last piece may be shorter and carries the final flag: 10 bytes in pieces of 3 are fed as
    // 3, 3, 3 and 1, and only at 9 + 1 does the sum equal the size.
    size_t n = text.size() - at < piece ? text.size() - at : piece;
    if (quorvel_sax_parser_feed(p, text.data() + at, n, at + n == text.size()) != 0) run.reading.failed = true;
  }
  quorvel_sax_parser_free(p);
  // Events before an error have already been written to the output. It is dropped so that a
  // refused document reads as "", as with the other readers.
  run.reading.flat = run.reading.failed ? "" : run.flat.out;
  return run.reading;
}

Reading pull_reading(const std::string &text) {
  Reading r;
  Flat flat;
  QuorvelPull *p = quorvel_pull_new(text.data(), text.size());
  while (QuorvelPullEvent *e = quorvel_pull_next(p)) {
    if (e->kind == QUORVEL_PULL_START_ELEMENT) flat.start(e->name, e->attrs);
    else if (e->kind == QUORVEL_PULL_END_ELEMENT) flat.end(e->name);
    else if (e->kind == QUORVEL_PULL_CHARACTERS || e->kind == QUORVEL_PULL_CDATA) flat.text(e->value, e->value_len);
    else if (e->kind == QUORVEL_PULL_ERROR) r.failed = true;
  }
  // The position has to be asked for while the reader still exists, before it is freed below.
  if (r.failed) quorvel_pull_error_position(p, &r.line, &r.column);
  else r.flat = flat.out;
  quorvel_pull_free(p);
  return r;
}

// Elements are handed out as they end, so the last one is the root and flattening it covers the
// document. The error is checked first, because elements may have been returned before it
// occurred, and flattening is done before the iterator is freed.
Reading iterparse_reading(const std::string &text) {
  Reading r;
  QuorvelIterparse *it = quorvel_iterparse_new_ex(text.data(), text.size(), 1);
  QuorvelElement *last = nullptr;
  while (QuorvelElement *e = quorvel_iterparse_next(it)) last = e;
  if (quorvel_iterparse_error(it)) {
    r.failed = true;
    quorvel_iterparse_error_position(it, &r.line, &r.column);
  } else if (last) {
    Flat flat;
    flatten_element(flat, last);
    r.flat = flat.out;
  }
  quorvel_iterparse_free(it);
  return r;
}

struct Row {
  const char *document;
  const char *flat;  // "" when the document is refused
};

// Character references in an entity's value are resolved when it is declared, other entity
// references when it is used. So &#38;#60; is stored as &#60; and yields a literal < that opens no
// tag. In the attribute row the stored line feed and tab each become a space, while &#38;#9; is
// stored as &#9; and survives as a real tab: "1v<|", two spaces, a tab, "2".
constexpr Row kRows[] = {
    {"<!DOCTYPE r [<!ENTITY e 'text'>]><r>a&e;b</r>", "<r>[atextb]</r>"},
    {"<!DOCTYPE r [<!ENTITY e 'x&amp;<b>y&#38;#60;</b>z'>]><r>&e;&e;</r>", "<r>[x&]<b>[y<]</b>[zx&]<b>[y<]</b>[z]</r>"},
    {"<!DOCTYPE r [<!ENTITY e '<i>&f;</i>'><!ENTITY f 'deep &g;'><!ENTITY g 'end'>]><r>(&e;)</r>",
     "<r>[(]<i>[deep end]</i>[)]</r>"},
    {"<!DOCTYPE r [<!ENTITY e 'line&#10;two'>]><r>&e;</r>", "<r>[line\ntwo]</r>"},
    {"<!DOCTYPE r [<!ENTITY e 'v&#38;#60;'><!ENTITY f '&e;|&#10;\t&#38;#9;'>]><r a='&e;' b='1&f;2'/>",
     "<r a=[v<] b=[1v<|  \t2]></r>"},
    {"<!DOCTYPE r [<!ENTITY e '<!--c--><?p d?><![CDATA[<x>]]>'>]><r>&e;</r>", "<r>[<x>]</r>"},
    {"<!DOCTYPE r [<!ENTITY lt '&#38;#60;'><!ENTITY e '&lt;'>]><r>&lt;&e;</r>", "<r>[<<]</r>"},
    {"<r>a&u;b</r>", ""},
    {"<!DOCTYPE r [<!ENTITY e '&u;'>]><r>&e;</r>", ""},
    {"<!DOCTYPE r [<!ENTITY e 'x'>]><r a='&u;'>&e;</r>", ""},
    {"<?xml version='1.0' standalone='yes'?><!DOCTYPE r SYSTEM 'r.dtd'><r>&u;</r>", ""},
};

TEST(DeclaredEntities, EveryReaderGivesTheReplacementText) {
  for (const Row &row : kRows) {
    std::string text = row.document;
    const bool refused = !*row.flat;
    // Feeding single bytes splits every name, reference and declaration across calls, which shows
    // whether the push parser keeps its state between them.
    Reading tree = tree_reading(text), whole = sax_reading(text, text.size()), bytes = sax_reading(text, 1),
            pull = pull_reading(text), iter = iterparse_reading(text);
    EXPECT_EQ(tree.failed, refused) << text;
    EXPECT_EQ(tree.flat, row.flat) << text;
    for (const Reading *r : {&whole, &bytes, &pull, &iter}) {
      EXPECT_EQ(r->failed, refused) << text;
      EXPECT_EQ(r->flat, row.flat) << text;
      // A refusal is at the same place in every reader.
      EXPECT_EQ(r->line, whole.line) << text;
      EXPECT_EQ(r->column, whole.column) << text;
    }
    if (refused) {
      // Equal positions would also result if no reader had set one; a column above 0 rules that
      // out.
      EXPECT_GT(whole.column, 0) << text;
    }
  }
}

// Without a standalone declaration, an external subset may declare what the
// document refers to: the reference is no error.
TEST(DeclaredEntities, AnExternalSubsetMayDeclareTheEntity) {
  // No reader has to produce the entity's text here, since its declaration is out of reach; the
  // test asks only that none of them fails.
  std::string text = "<!DOCTYPE r SYSTEM 'r.dtd'><r>a&u;b</r>";
  EXPECT_FALSE(tree_reading(text).failed);
  EXPECT_FALSE(sax_reading(text, 3).failed);
  EXPECT_FALSE(pull_reading(text).failed);
  EXPECT_FALSE(iterparse_reading(text).failed);
}

// Entities that refer to one another ten times over, nine deep: past the
// expansion limit every reader stops with an error instead.
TEST(DeclaredEntities, ExpansionIsBounded) {
  // Each level is ten times the one below: a0 has 3 bytes, a1 has 30, and a9 would have
  // 3,000,000,000. The document itself stays tiny, so only a limit on the expansion can stop it.
  std::string text = "<!DOCTYPE r [<!ENTITY a0 'lol'>";
  for (int i = 1; i <= 9; ++i) {
    text += "<!ENTITY a" + std::to_string(i) + " '";
    for (int j = 0; j < 10; ++j) text += "&a" + std::to_string(i - 1) + ";";
    text += "'>";
  }
  text += "]><r>&a9;</r>";
  EXPECT_TRUE(tree_reading(text).failed);
  EXPECT_TRUE(sax_reading(text, text.size()).failed);
  EXPECT_TRUE(pull_reading(text).failed);
  // Keeps the declarations up to the end of the internal subset and puts the reference into an
  // attribute value instead, since the limit has to hold there as well as in content.
  std::string in_attribute = text.substr(0, text.find("]>")) + "]><r a='&a9;'/>";
  EXPECT_TRUE(sax_reading(in_attribute, in_attribute.size()).failed);
}

}  // namespace
