// The head and body pass over hand-built chains of top-level nodes, with
// HTML5 structure unless a case says otherwise, and the two finishing
// steps it serves.
#include <gtest/gtest.h>

#include "html_context_fixture.h"

namespace {

using qvtest::HtmlContextFixture;

TEST(HtmlHeadBodyPass, HeadLevelElementsGoToTheHeadTheRestToTheBody) {
  HtmlContextFixture f(true);
  f.chain(f.element("title", "t"));
  f.chain(f.element("p", "x"));
  f.chain(f.text("y"));
  EXPECT_EQ(f.finish(),
            "| <html>\n|   <head>\n|     <title>\n|       \"t\"\n|   <body>\n|     <p>\n|       \"x\"\n"
            "|     \"y\"\n");
}

TEST(HtmlHeadBodyPass, WhitespaceAfterTheHeadEndStaysBetweenHeadAndBody) {
  HtmlContextFixture f(true);
  QuorvelNode *title = f.chain(f.element("title", "t"));
  f.ctx().head_ended = 1;
  f.ctx().head_end_mark = title;
  f.chain(f.text(" \n"));
  f.chain(f.element("p"));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|     <title>\n|       \"t\"\n|   \" \n\"\n|   <body>\n|     <p>\n");
}

TEST(HtmlHeadBodyPass, CommentsBeforeAndInsideTheHead) {
  {
    HtmlContextFixture f(true);
    f.chain(f.comment("c"));
    f.chain(f.element("title"));
    f.chain(f.element("p"));
    EXPECT_EQ(f.finish(), "| <html>\n|   <!-- c -->\n|   <head>\n|     <title>\n|   <body>\n|     <p>\n");
  }
  {
    HtmlContextFixture f(true);
    f.ctx().head_seen = 1;  // a head start tag came first
    f.chain(f.comment("c"));
    f.chain(f.element("title"));
    EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|     <!-- c -->\n|     <title>\n|   <body>\n");
  }
}

// The text after head content is split: its leading whitespace stays in the
// head, the rest starts the body. The rest must be copied before the
// whitespace is cut off, or the body's text is lost.
TEST(HtmlHeadBodyPass, TextAfterHeadContentIsSplitWithoutLosingTheBodyText) {
  HtmlContextFixture f(true);
  f.chain(f.element("title", "t"));
  f.chain(f.text("  x y"));
  f.chain(f.element("p"));
  EXPECT_EQ(f.finish(),
            "| <html>\n|   <head>\n|     <title>\n|       \"t\"\n|     \"  \"\n|   <body>\n|     \"x y\"\n"
            "|     <p>\n");
}

TEST(HtmlHeadBodyPass, AnExplicitBodyLeavesTheChainAsItIs) {
  HtmlContextFixture f(true);
  f.chain(f.element("title"));
  f.chain(f.comment("c"));
  f.chain(f.element("body", "x"));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <title>\n|   <!-- c -->\n|   <body>\n|     \"x\"\n");
}

TEST(HtmlHeadBodyPass, CommentsAfterTheBodyAndAfterTheHtmlEnd) {
  {
    // A comment in the chain came before the html end tag, after the
    // head's end (comments after the html end tag go to the list after the
    // root while parsing): it stays between head and body, as for
    // <head></head><!--c--><p></html>. (It was moved after the root
    // before, which lost its place between head and body.)
    HtmlContextFixture f(true);
    f.ctx().html_ended = f.ctx().body_ended = f.ctx().head_ended = 1;
    f.chain(f.comment("before the html end"));
    f.chain(f.element("p"));
    EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <!-- before the html end -->\n|   <body>\n|     <p>\n");
  }
  {
    HtmlContextFixture f(true);
    f.ctx().body_ended = 1;
    f.chain(f.element("p"));
    f.chain(f.comment("after body"));
    EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <body>\n|     <p>\n|   <!-- after body -->\n");
  }
  {
    // Text after the body end keeps the comments inside the body.
    HtmlContextFixture f(true);
    f.ctx().body_ended = 1;
    f.ctx().text_after_body = 1;
    f.chain(f.element("p"));
    f.chain(f.comment("c"));
    EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <body>\n|     <p>\n|     <!-- c -->\n");
  }
}

TEST(HtmlHeadBodyPass, FramesetFollowsTheHeadAndNoBodyIsMade) {
  HtmlContextFixture f(true);
  f.ctx().frameset_mode = 1;
  f.chain(f.element("title"));
  f.chain(f.element("frameset"));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|     <title>\n|   <frameset>\n");
}

TEST(HtmlHeadBodyPass, EverythingIsBodyWhenBodyContentCameFirst) {
  HtmlContextFixture f(true);
  f.ctx().body_start_seen = 1;
  f.chain(f.element("title"));
  f.chain(f.element("p"));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|   <body>\n|     <title>\n|     <p>\n");
}

TEST(HtmlHeadBodyPass, WithoutHtml5StructureOnlyFourNamesGoToTheHead) {
  HtmlContextFixture f(false);
  f.chain(f.element("meta"));
  f.chain(f.element("script"));
  f.chain(f.element("title"));
  EXPECT_EQ(f.finish(), "| <html>\n|   <head>\n|     <meta>\n|   <body>\n|     <script>\n|     <title>\n");
  HtmlContextFixture g(false);
  g.chain(g.element("script"));
  g.chain(g.element("title"));
  EXPECT_EQ(g.finish(), "| <html>\n|   <body>\n|     <script>\n|     <title>\n");
}

// The implied html element becomes the only top-level node before the
// pass distributes the old list into it; it is never a child of its own
// body.
TEST(HtmlHeadBodyPass, ImpliedHtmlTakesTheOldTopLevelList) {
  for (bool html5 : {true, false}) {
    HtmlContextFixture f(html5);
    f.chain(f.element("p", "x"));
    EXPECT_EQ(f.finish(), html5 ? "| <html>\n|   <head>\n|   <body>\n|     <p>\n|       \"x\"\n"
                                : "| <html>\n|   <body>\n|     <p>\n|       \"x\"\n");
    QuorvelDocument *doc = f.ctx().document;
    QuorvelNode *first = quorvel_document_first_child(doc);
    EXPECT_EQ(first, &quorvel_document_root(doc)->header);
    EXPECT_EQ(quorvel_node_next_sibling(first), nullptr);
    EXPECT_EQ(quorvel_node_parent(first), nullptr);
  }
}

TEST(HtmlHeadBodyPass, AnEmptyChainCreatesNothing) {
  HtmlContextFixture f(false);
  EXPECT_EQ(f.finish(), "| <html>\n");
}

}  // namespace
