// Insertion at the current insertion point: the HTML5 whitespace, frameset,
// template, noscript, column-group and foster-parenting rules on a context
// built by hand, and the stack limit and NUL handling end to end.
#include <gtest/gtest.h>

#include <string>

#include "html_context_fixture.h"

namespace {

using qvtest::HtmlContextFixture;

// Checks where text and elements land when they are inserted into an HTML tree under construction.
// Most tests drive a fixture: open() puts an element in the tree and makes it the current one,
// append() inserts at the current point and may close elements or move the node, and finish()
// gives the tree as an indented dump. The steps share one context, so each result depends on the
// order of the calls before it. The fixture's flag chooses HTML5 rules (true) or HTML4 rules
// (false). The last tests send whole inputs through the public parse functions and walk the
// resulting documents.
TEST(HtmlInsertion, TextBetweenTableAndRowIsFosteredWhitespaceStays) {
  HtmlContextFixture f(true);
  f.open("table");
  f.append(f.text(" "));
  f.append(f.text("x"));
  f.open("tr");
  f.append(f.text("y"));
  EXPECT_EQ(f.finish(),
            "| <html>\n|   <head>\n|   <body>\n|     \"x\"\n|     \"y\"\n|     <table>\n|       \" \"\n|       <tr>\n");
}

TEST(HtmlInsertion, FosteringInsideAnElementAndWithoutAnOpenTable) {
  HtmlContextFixture f(true);
  f.open("div");
  f.open("table");
  f.open("tbody");
  f.append(f.text("x"));
  f.append(f.element("span"));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <body>\n|     <div>\n|       \"x\"\n|       <span>\n|       <table>\n"
                        "|         <tbody>\n");
  // A row without a table: the text goes after the run of table parts
  // that follows it, and the row is closed.
  HtmlContextFixture g(true);
  g.open("div");
  g.open("tr");
  // Popping takes the tr off the stack but leaves it in the tree, so the tbody opened next becomes
  // its sibling under the div instead of its child.
  g.pop();
  g.open("tbody");
  g.append(g.text("y"));
  // Only the div is still open: appending the text also took the tbody off the stack.
  EXPECT_EQ(g.ctx().depth, 1u);
  EXPECT_EQ(g.finish(), "| <html>\n|   <head>\n|   <body>\n|     <div>\n|       <tr>\n|       <tbody>\n|       \"y\"\n");
}

TEST(HtmlInsertion, ColumnGroupKeepsLeadingSpacesAndFostersTheRest) {
  HtmlContextFixture f(true);
  f.open("table");
  f.open("colgroup");
  // One text node is split here: the two spaces stay in the colgroup, while the x closes it and,
  // now directly in a table, is moved in front of that table.
  f.append(f.text("  x"));
  EXPECT_EQ(f.ctx().depth, 1u);  // the colgroup is closed, the table stays open
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <body>\n|     \"x\"\n|     <table>\n|       <colgroup>\n|         \"  \"\n");
}

TEST(HtmlInsertion, FramesetKeepsOnlyWhitespace) {
  HtmlContextFixture f(true);
  f.open("frameset");
  // The three spaces of " a b " survive as one text node of three spaces. "cd" has none, so it
  // leaves no node at all.
  f.append(f.text(" a b "));
  f.append(f.text("cd"));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <body>\n|     <frameset>\n|       \"   \"\n");
}

TEST(HtmlInsertion, LeadingWhitespaceOfTheDocumentIsDropped) {
  HtmlContextFixture f(true);
  f.append(f.text(" \n\t"));
  // Nothing has been inserted yet, so the two leading spaces go as well. The trailing one follows
  // content and stays, giving "x ".
  f.append(f.text("  x "));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <body>\n|     \"x \"\n");
  // Input of whitespace alone still yields html, head and body. The HTML4 call below keeps the
  // same kind of whitespace as text and builds no head.
  EXPECT_EQ(qvtest::html_parse_dump(" \n \t ", true), "| <html>\n|   <head>\n|   <body>\n");
  EXPECT_EQ(qvtest::html_parse_dump(" \n x", false), "| <html>\n|   <body>\n|     \" \n x\"\n");
}

TEST(HtmlInsertion, TemplateWithColumnsDropsText) {
  HtmlContextFixture f(true);
  f.open("template");
  // Mode 4 is the one a col start tag sets, as the third sequence of TemplateContentModes shows.
  // In it the x is dropped but the space is kept.
  f.ctx().template_mode[0] = 4;
  f.append(f.text("x"));
  f.append(f.text(" "));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|     <template>\n|       \" \"\n|   <body>\n");
}

TEST(HtmlInsertion, TemplateContentModes) {
  struct Step {
    const char *name;
    // The answer for one start tag: 0 needs nothing first, 1 ignores the tag, 2 needs a tr first,
    // 3 a tbody, and 4 both a tbody and a tr.
    int result;
    int mode_after;
  };
  // caption closed, then tr: tbody first; tbody closed, then td: tbody and tr
  // first; col, then text or tr; frame ignored.
  const Step sequences[][3] = {
      {{"caption", 0, 1}, {"tr", 3, 2}, {"td", 2, 3}},
      {{"tbody", 0, 1}, {"td", 4, 3}, {"tr", 1, 3}},
      {{"col", 0, 4}, {"tr", 1, 4}, {"div", 1, 4}},
      {{"frame", 1, 0}, {"title", 5, 0}, {"div", 5, 5}},
      {{"template", 5, 0}, {"td", 0, 3}, {"col", 1, 3}},
  };
  for (const auto &sequence : sequences) {
    // The mode carries over from step to step, so each sequence needs a fresh template. In the
    // second one, tbody sets mode 1, td then answers 4 and moves to mode 3, and in mode 3 the tr
    // is ignored.
    HtmlContextFixture f(true);
    f.open("template");
    for (const Step &step : sequence) {
      EXPECT_EQ(h_tmpl_content_start(&f.ctx(), step.name), step.result) << step.name;
      EXPECT_EQ(f.ctx().template_mode[0], step.mode_after) << step.name;
    }
  }
}

TEST(HtmlInsertion, NoscriptInHeadClosesOnText) {
  HtmlContextFixture f(true);
  f.open("noscript");
  ASSERT_EQ(h_in_head_noscript(&f.ctx()), 1);
  f.append(f.text("x"));
  // The text closed the noscript instead of going into it, so no element is open and the x ends up
  // in the body.
  EXPECT_EQ(f.ctx().depth, 0u);
  f.ctx().head_done = 1;
  EXPECT_EQ(h_in_head_noscript(&f.ctx()), 0);
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|     <noscript>\n|   <body>\n|     \"x\"\n");
  HtmlContextFixture g(true);
  g.chain(g.element("p"));
  g.open("noscript");
  EXPECT_EQ(h_in_head_noscript(&g.ctx()), 0);  // body content at the top level
}

TEST(HtmlInsertion, Html4InsertsTextAsItComes) {
  HtmlContextFixture f(false);
  // No fostering and no splitting happens here: "  x" stays whole inside the table, and " y" goes
  // into the colgroup without closing it.
  f.open("table");
  f.append(f.text("  x"));
  f.open("colgroup");
  f.append(f.text(" y"));
  EXPECT_EQ(f.finish(),
            "| <html>\n|   <body>\n|     <table>\n|       \"  x\"\n|       <colgroup>\n|         \" y\"\n");
}

// Searches by name because a head precedes the body in HTML5 trees, while the HTML4 dumps above
// have none. Gives null when no child of the root is a body.
QuorvelElement *body_of(QuorvelDocument *doc) {
  QuorvelElement *e = quorvel_element_first_child_any(quorvel_document_root(doc));
  while (e && std::string(quorvel_element_name(e)) != "body") e = quorvel_element_next_sibling_any(e);
  return e;
}

std::string nested_divs(int n) {
  std::string input;
  // The divs are never closed, so each one asks for another level of the stack.
  for (int i = 0; i < n; ++i) input += "<div>";
  return input;
}

TEST(HtmlInsertion, ElementsBeyondTheStackLimitGoUnderThe256th) {
  for (bool html5 : {true, false}) {
    std::string input = nested_divs(258) + "x";
    int status = 7;
    QuorvelDocument *doc = html5 ? quorvel_parse_html_string(input.data(), input.size(), &status)
                                 : quorvel_parse_html4_string(input.data(), input.size(), &status);
    ASSERT_NE(doc, nullptr);
    QuorvelElement *body = body_of(doc);
    ASSERT_NE(body, nullptr);
    QuorvelElement *e = quorvel_element_first_child_any(body);
    // Starting from the first div, 255 steps down reach the 256th, the deepest one that can still
    // take children.
    for (int depth = 1; depth < 256; ++depth) e = quorvel_element_first_child_any(e);
    ASSERT_NE(e, nullptr);
    // The 256th div holds the 257th and 258th side by side, and the text.
    EXPECT_EQ(quorvel_element_child_count(e), 2);
    QuorvelElement *d257 = quorvel_element_first_child_any(e);
    ASSERT_NE(d257, nullptr);
    // The 257th div was never pushed, so the 258th could not nest in it and became its sibling.
    EXPECT_EQ(quorvel_element_child_count(d257), 0);
    EXPECT_NE(quorvel_element_next_sibling_any(d257), nullptr);
    EXPECT_STREQ(quorvel_element_text(e), "x");
    quorvel_document_free(doc);
  }
}

TEST(HtmlInsertion, NulBytesVanishFromTextAndStayInComments) {
  // The explicit length is needed: built from the literal alone, the string would end at the first
  // NUL, right after "<p>a".
  std::string input("<p>a\0b&amp;\0c<!--d\0e-->", 24);
  for (bool html5 : {true, false}) {
    int status = 7;
    QuorvelDocument *doc = html5 ? quorvel_parse_html_string(input.data(), input.size(), &status)
                                 : quorvel_parse_html4_string(input.data(), input.size(), &status);
    ASSERT_NE(doc, nullptr);
    QuorvelElement *p = quorvel_element_first_child_any(body_of(doc));
    ASSERT_STREQ(quorvel_element_name(p), "p");
    QuorvelNode *text = quorvel_node_first_child(quorvel_element_as_node(p));
    // The pieces around the NULs and the decoded entity form a single text node, which is why the
    // comment is its next sibling.
    EXPECT_STREQ(quorvel_text_node_get_content(text), "ab&c");
    QuorvelNode *comment = quorvel_node_next_sibling(text);
    ASSERT_EQ(quorvel_node_get_type(comment), QUORVEL_NODE_COMMENT);
    // The comment keeps its NUL: its text reads up to it.
    EXPECT_STREQ(quorvel_comment_node_get_content(comment), "d");
    quorvel_document_free(doc);
  }
}

}  // namespace
