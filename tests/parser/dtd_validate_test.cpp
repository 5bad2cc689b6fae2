// DTD validation: content models, attribute types, IDs and references,
// the error record, the match cache and deep trees and models.
#include <gtest/gtest.h>

#include <string>

#include "parser/dtd/dtd_validate.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"
#include "dtd_test_support.h"

namespace {

using dtdtest::DtdPtr;
using qvtest::DocPtr;

// The strings are copies, so they stay usable after the error record they came from has been
// freed.
struct Outcome {
  int result;
  std::string message;
  std::string element;
};

// Parses both texts, validates once and returns what the error record said. Parse failures are
// reported with EXPECT because ASSERT macros need a function returning void; the null then goes on
// to the validator, which answers -1, so the caller's result check fails as well.
Outcome validate(const std::string &dtd_text, const std::string &xml) {
  DtdPtr dtd = dtdtest::parse(dtd_text);
  DocPtr doc(quorvel_parse_string(xml.data(), xml.size(), nullptr));
  EXPECT_NE(dtd, nullptr) << dtd_text;
  EXPECT_NE(doc, nullptr) << xml;
  QuorvelDtdError error{};
  int result = quorvel_dtd_validate(doc.get(), dtd.get(), &error);
  // A std::string can't be built from a null pointer, so an unset field becomes "". That is why
  // the valid cases in the tables expect empty strings.
  Outcome outcome{result, error.message ? error.message : "", error.element ? error.element : ""};
  quorvel_dtd_error_free(&error);
  // Freeing must also reset the pointers, which lets a record be used for another call or freed
  // again.
  EXPECT_EQ(error.message, nullptr);
  EXPECT_EQ(error.element, nullptr);
  return outcome;
}

// One row of a table: the inputs for validate() and the outcome expected from it. The message is
// compared in full, so rewording an error in the validator means changing the rows that quote it.
struct Case {
  const char *dtd;
  const char *xml;
  int result;
  const char *message;  // "" when valid
  const char *element;
};

// Models are matched from left to right against the element's children. Rows that expect 1 declare
// the children they use, because an undeclared element is an error of its own. Rows that expect 0
// can leave children undeclared, since the parent's content model error is the one reported. In
// the first row (b,c) consumes b and c, the second c is left over, and the message therefore
// counts 3 children against 2 accepted.
TEST(DtdValidate, ContentModels) {
  const Case cases[] = {
      {"<!ELEMENT a (b,c)>", "<a><b/><c/><c/></a>", 0,
       "Element 'a' has 3 child(ren) but the content model accepts 2", "a"},
      {"<!ELEMENT a (b,c)><!ELEMENT b EMPTY><!ELEMENT c EMPTY>", "<a><b/><c/></a>", 1, "", ""},
      {"<!ELEMENT r (a,b)>", "<r><a/><b/><c/></r>", 0, "Element 'r' has 3 child(ren) but the content model accepts 2",
       "r"},
      {"<!ELEMENT r (a)>", "<r/>", 0, "Element 'r' content model requires 'a'", "r"},
      {"<!ELEMENT r (a+)>", "<r/>", 0, "Element 'r' content model requires one or more 'a'", "r"},
      // Greedy, no backtracking: a* takes the only a.
      {"<!ELEMENT r (a*,a)>", "<r><a/></r>", 0, "Element 'r' content model requires 'a'", "r"},
      {"<!ELEMENT r (title,(para|list)*)><!ELEMENT title EMPTY>", "<r><title/></r>", 1, "", ""},
      {"<!ELEMENT r (title,(para|list)*)><!ELEMENT title EMPTY><!ELEMENT para EMPTY><!ELEMENT list EMPTY>",
       "<r><title/><list/><para/><para/><list/></r>", 1, "", ""},
      {"<!ELEMENT r (title,(para|list)*)>", "<r><para/></r>", 0, "Element 'r' content model requires 'title'", "r"},
      {"<!ELEMENT r (a?,b)><!ELEMENT b EMPTY>", "<r><b/></r>", 1, "", ""},
      {"<!ELEMENT r ((a,b)+,c)><!ELEMENT a EMPTY><!ELEMENT b EMPTY><!ELEMENT c EMPTY>", "<r><a/><b/><a/><b/><c/></r>", 1, "", ""},
      // The optional group fails at b and takes nothing; c then fails at a.
      {"<!ELEMENT r ((a,b)?,c)>", "<r><a/><c/></r>", 0, "Element 'r' content model requires 'c'", "r"},
      {"<!ELEMENT r (a|b|c)><!ELEMENT c EMPTY>", "<r><c/></r>", 1, "", ""},
      {"<!ELEMENT r (a , ( b | c )*, d)><!ELEMENT a EMPTY><!ELEMENT b EMPTY><!ELEMENT c EMPTY><!ELEMENT d EMPTY>", "<r><a/><c/><b/><d/></r>", 1, "", ""},
      {"<!ELEMENT r (a,b)>", "<r>text<a/><b/></r>", 0, "Element content model does not allow character data", "r"},
      {"<!ELEMENT r (a,b)><!ELEMENT a EMPTY><!ELEMENT b EMPTY>", "<r> <a/>\n<b/> <!-- c --><?pi?></r>", 1, "", ""},
      {"<!ELEMENT r EMPTY>", "<r><!-- c --></r>", 1, "", ""},
      {"<!ELEMENT r EMPTY>", "<r> \n </r>", 1, "", ""},
      {"<!ELEMENT r EMPTY>", "<r><a/></r>", 0, "Element declared EMPTY has element children", "r"},
      {"<!ELEMENT r EMPTY>", "<r>x</r>", 0, "Element declared EMPTY has character content", "r"},
      {"<!ELEMENT r EMPTY>", "<r><![CDATA[x]]></r>", 0, "Element declared EMPTY has character content", "r"},
      {"<!ELEMENT r ANY><!ELEMENT q EMPTY>", "<r>x<q/></r>", 1, "", ""},
      {"<!ELEMENT r (#PCDATA|a|b)*><!ELEMENT a EMPTY><!ELEMENT b EMPTY>", "<r>x<a/>y<b/><a/></r>", 1, "", ""},
      {"<!ELEMENT r (#PCDATA|a)*>", "<r><c/></r>", 0,
       "Element 'r' child 'c' is not allowed by the mixed content model", "r"},
      {"<!ELEMENT r (#PCDATA)>", "<r>text</r>", 1, "", ""},
      {"<!ELEMENT r (#PCDATA)>", "<r><a/></r>", 0, "Element 'r' child 'a' is not allowed by the mixed content model",
       "r"},
      {"<!ELEMENT r (#PCDATA|a)>", "<r><a/></r>", 0, "Element 'r' mixed content model allows no element children",
       "r"},
      // Mixed content lists its names between bars only.
      {"<!ELEMENT r (a,#PCDATA)>", "<r><a/></r>", 0,
       "Element 'r' child 'a' is not allowed by the mixed content model", "r"},
      // Declarations apply at any depth, by local name.
      {"<!ELEMENT r ANY><!ELEMENT x (#PCDATA)><!ELEMENT b (c)><!ELEMENT c EMPTY><!ATTLIST r xmlns:p CDATA #IMPLIED>",
       "<r xmlns:p='urn:p'><x>t</x><p:b><c/></p:b><b/></r>", 0, "Element 'b' content model requires 'c'", "b"},
  };
  // Names are compared whole, however long.
  const std::string long_name(70, 'n');
  // The name has 70 characters and the model asks for one or more of it, so the two children in
  // the document match.
  const std::string long_dtd = "<!ELEMENT r (" + long_name + "+)><!ELEMENT " + long_name + " EMPTY>";
  const std::string long_xml = "<r><" + long_name + "/><" + long_name + "/></r>";
  Outcome long_outcome = validate(long_dtd, long_xml);
  EXPECT_EQ(long_outcome.result, 1) << long_outcome.message;
  // This child has 71 characters and shares the first 70 with the declared name. A comparison that
  // stopped at the declared length, or cut names to a fixed size, would wrongly accept it.
  EXPECT_EQ(validate(long_dtd, "<r><" + long_name + "x/></r>").result, 0);
  for (const Case &c : cases) {
    // Puts the row's DTD and document into any failure message, since the line number is the same
    // for the whole table.
    SCOPED_TRACE(std::string(c.dtd) + " " + c.xml);
    Outcome outcome = validate(c.dtd, c.xml);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.element, c.element);
  }
}

// Nearly all rows share this DTD. The root requires 'need', so each row that tests something on e
// also sets it, or the missing attribute would be an error too. The root's own 'id' is CDATA on
// purpose: it carries the same name as the ID attribute of e but must not serve as a target for
// references.
TEST(DtdValidate, Attributes) {
  const char *dtd =
      "<!ELEMENT r ANY><!ELEMENT e EMPTY>"
      "<!ATTLIST r need CDATA #REQUIRED id CDATA #IMPLIED>"
      "<!ATTLIST e id ID #IMPLIED ref IDREF #IMPLIED refs IDREFS #IMPLIED tok NMTOKEN #IMPLIED toks NMTOKENS "
      "#IMPLIED kind (one|two) #IMPLIED spaced ( x | y ) #IMPLIED single (only) #IMPLIED fix CDATA #FIXED 'v' "
      "pic ENTITY #IMPLIED pics ENTITIES #IMPLIED>"
      "<!NOTATION gif SYSTEM 'image/gif'>"
      "<!ENTITY logo SYSTEM 'logo.gif' NDATA gif>"
      "<!ENTITY text 'parsed'>";
  // The first row covers two edge cases at once. An empty need='' still counts as present for
  // #REQUIRED, and refs=' x  y ' splits at runs of white space into x and y, with the outer blanks
  // producing no empty tokens.
  const Case cases[] = {
      {dtd, "<r need=''><e id='x'/><e id='y' ref='x' refs=' x  y '/></r>", 1, "", ""},
      {dtd, "<r/>", 0, "Element 'r' missing #REQUIRED attribute 'need'", "r"},
      {dtd, "<r need='1'><e id='x'/><e id='x'/></r>", 0, "Duplicate ID value 'x'", "e"},
      // An ID, IDREF or ENTITY value is a Name; IDREFS, ENTITIES a list of them.
      {dtd, "<r need='1'><e id=''/></r>", 0, "Attribute 'id' of element 'e': value '' is not a valid ID", "e"},
      {dtd, "<r need='1'><e id='9a'/></r>", 0, "Attribute 'id' of element 'e': value '9a' is not a valid ID", "e"},
      {dtd, "<r need='1'><e id='x'/><e refs='x -y'/></r>", 0,
       "Attribute 'refs' of element 'e': value 'x -y' is not a valid IDREFS", "e"},
      {dtd, "<r need='1'><e pic='1logo'/></r>", 0,
       "Attribute 'pic' of element 'e': value '1logo' is not a valid ENTITY", "e"},
      {dtd, "<r need='1'><e ref='nope'/></r>", 0, "IDREF 'nope' does not resolve to any ID", "e"},
      {dtd, "<r need='1'><e ref=''/></r>", 0, "Attribute 'ref' of element 'e': value '' is not a valid IDREF", "e"},
      // An ID only an attribute of another type carries does not count.
      {dtd, "<r need='1' id='z'><e ref='z'/></r>", 0, "IDREF 'z' does not resolve to any ID", "e"},
      // References are checked after every ID is known.
      {dtd, "<r need='1'><e ref='late'/><e id='late'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e id='a'/><e refs='a b'/></r>", 0, "IDREFS token 'b' does not resolve to any ID", "e"},
      {dtd, "<r need='1'><e tok='a-b.c:d_e9'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e tok=''/></r>", 0, "Attribute 'tok' is not a valid NMTOKEN", "e"},
      {dtd, "<r need='1'><e tok='a b'/></r>", 0, "Attribute 'tok' is not a valid NMTOKEN", "e"},
      {dtd, "<r need='1'><e toks=''/></r>", 0, "Attribute 'toks' contains an invalid NMTOKENS token", "e"},
      {dtd, "<r need='1'><e toks='a  b\tc'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e toks='a b!'/></r>", 0, "Attribute 'toks' contains an invalid NMTOKENS token", "e"},
      {dtd, "<r need='1'><e kind='two'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e kind='three'/></r>", 0, "Attribute 'kind' value 'three' is not in enumerated type one|two",
       "e"},
      // White space around the alternatives is no part of them; one
      // alternative makes an enumeration too.
      {dtd, "<r need='1'><e spaced='x'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e spaced=' x | y '/></r>", 0,
       "Attribute 'spaced' value ' x | y ' is not in enumerated type  x | y ", "e"},
      {dtd, "<r need='1'><e single='only'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e single='anything'/></r>", 0,
       "Attribute 'single' value 'anything' is not in enumerated type only", "e"},
      {dtd, "<r need='1'><e fix='v'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e fix='w'/></r>", 0, "Attribute 'fix' has #FIXED value 'v' but document has 'w'", "e"},
      {dtd, "<r need='1'><e pic='logo'/><e pics='logo logo'/></r>", 1, "", ""},
      {dtd, "<r need='1'><e pic='none'/></r>", 0, "Attribute 'pic' references undeclared entity 'none'", "e"},
      {dtd, "<r need='1'><e pic='text'/></r>", 0,
       "Attribute 'pic' references parsed entity 'text' (must be unparsed / have NDATA)", "e"},
      // An unparsed entity's notation must be declared, used or not; the
      // failure of the DTD alone names the root.
      {"<!ELEMENT r ANY><!ENTITY odd SYSTEM 'odd.x' NDATA nowhere>", "<r/>", 0,
       "Notation Declared: notation 'nowhere' of entity 'odd' is not declared", "r"},
      // Pending references are decoded before the checks.
      {dtd, "<r need='1'><e id='a&#46;b'/><e ref='a&#x2E;b'/></r>", 1, "", ""},
  };
  // The trace names only the document, as the DTD text is long and the same in almost all rows.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xml);
    Outcome outcome = validate(c.dtd, c.xml);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.element, c.element);
  }
}

// The DTD wants a child b that the document lacks, so the calls with both arguments present give 0
// with a message. That keeps a failed validation (0) apart from unusable arguments (-1).
TEST(DtdValidate, ArgumentsAndErrorRecord) {
  DtdPtr dtd = dtdtest::parse("<!ELEMENT a (b)>");
  DocPtr doc(quorvel_parse_string("<a/>", 4, nullptr));
  QuorvelDtdError error{};
  // A null DTD fills the record with a message but no element, as there is no element to blame.
  EXPECT_EQ(quorvel_dtd_validate(doc.get(), nullptr, &error), -1);
  EXPECT_STREQ(error.message, "NULL document or DTD passed to quorvel_dtd_validate");
  EXPECT_EQ(error.element, nullptr);
  quorvel_dtd_error_free(&error);
  // The error record is optional: with a null one the result is still returned.
  EXPECT_EQ(quorvel_dtd_validate(nullptr, dtd.get(), nullptr), -1);
  quorvel_dtd_error_free(nullptr);
  // A document without a root is valid; the record stays untouched.
  DocPtr empty(quorvel_document_create());
  // The record was freed above and holds null pointers, so a message here could only have been
  // written by this call.
  EXPECT_EQ(quorvel_dtd_validate(empty.get(), dtd.get(), &error), 1);
  EXPECT_EQ(error.message, nullptr);
  // A second call with the same record overwrites its pointers.
  ASSERT_EQ(quorvel_dtd_validate(doc.get(), dtd.get(), &error), 0);
  // This copies the pointers, not the strings. The next call overwrites the record without freeing
  // what it held, so the copy is the only way left to release the first message. A caller reusing
  // a record must free it between calls or leak.
  QuorvelDtdError first = error;
  EXPECT_EQ(quorvel_dtd_validate(doc.get(), dtd.get(), &error), 0);
  // The first message is still allocated at this point, so a different address with equal text
  // shows that the second call made its own string.
  EXPECT_NE(error.message, first.message);
  EXPECT_STREQ(error.message, first.message);
  // Each copy owns its own strings, so both have to be freed, once each.
  quorvel_dtd_error_free(&first);
  quorvel_dtd_error_free(&error);
  EXPECT_EQ(error.reserved, 0);
}

// Two child sequences whose names hash alike (32-bit FNV-1a over
// "ximnzurfui," and "xhipjhesaw,"): the cached verdict of the first must
// not answer for the second.
TEST(DtdValidate, MatchCacheComparesTheNames) {
  // Both r elements have a single child, and only the first fits the model, so its verdict is
  // stored as a match. A cache that trusted the hash alone would reuse that verdict for the second
  // r and return 1. All names are declared, which leaves the content model as the only possible
  // error.
  Outcome outcome = validate(
      "<!ELEMENT top ANY><!ELEMENT r (ximnzurfui)><!ELEMENT ximnzurfui EMPTY><!ELEMENT xhipjhesaw EMPTY>",
      "<top><r><ximnzurfui/></r><r><xhipjhesaw/></r></top>");
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.message, "Element 'r' content model requires 'ximnzurfui'");
  // Repeated sequences still validate (through the cache).
  std::string many = "<top>";
  // The 200 elements hold just two different child sequences, a for even i and a,b for odd i, so
  // after the first two the same sequences keep coming back. The final r with a lone b is a third
  // sequence and must fail despite all the matches before it.
  for (int i = 0; i < 200; ++i) many += (i % 2) ? "<r><a/><b/></r>" : "<r><a/></r>";
  many += "<r><b/></r></top>";
  outcome = validate("<!ELEMENT top ANY><!ELEMENT r (a,b?)><!ELEMENT a EMPTY><!ELEMENT b EMPTY>", many);
  EXPECT_EQ(outcome.result, 0);
  EXPECT_EQ(outcome.message, "Element 'r' content model requires 'a'");
}

// Covers depth in the model and depth in the tree. The model has a fixed nesting limit and reports
// when it is passed, while the tree has to validate at any depth tried here.
TEST(DtdValidate, DeepModelsAndTrees) {
  std::string model;
  for (int i = 0; i < kContentModelNestingLimit; ++i) model += "(";
  model += "a";
  for (int i = 0; i < kContentModelNestingLimit; ++i) model += ")";
  // The model has exactly kContentModelNestingLimit groups around a, the deepest nesting that is
  // still accepted.
  EXPECT_EQ(validate("<!ELEMENT a EMPTY><!ELEMENT r " + model + ">", "<r><a/></r>").result, 1);
  // The added pair of parentheses goes one level past the limit. With the limit of 64 named in the
  // message, this is the 65th group.
  Outcome deep = validate("<!ELEMENT r (" + model + ")>", "<r><a/></r>");
  EXPECT_EQ(deep.result, 0);
  EXPECT_EQ(deep.message, "Content model of 'r' nests groups deeper than 64");
  std::string nested = "(";
  // Gives 100001 opening parentheses and no closing ones. The matcher must stop at the limit, well
  // before the end of the string, so the nesting is what it reports and its stack use stays
  // bounded.
  for (int i = 0; i < 100000; ++i) nested += "(";
  char buffer[256];
  const char *children[] = {"a"};
  // Calls the matcher directly with an array of child names and a buffer for the message, because
  // such a malformed model need not get through the DTD parser first.
  EXPECT_EQ(quorvel_content_model_match(nested.c_str(), "r", children, 1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Content model of 'r' nests groups deeper than 64");
  EXPECT_EQ(quorvel_content_model_match(nullptr, "r", children, 1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "NULL model or children");
  // Two names without a comma or bar between them are rejected, even though the only child would
  // match the first name.
  EXPECT_EQ(quorvel_content_model_match("(a b)", "r", children, 1, buffer, sizeof buffer), 0);
  // The child a satisfies the first part, then the matcher meets a digit where a name has to
  // start. The message therefore speaks of the model and not of a missing child.
  EXPECT_EQ(quorvel_content_model_match("(a,1)", "r", children, 1, buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "Content model of 'r' expected a name");

  // A tree far deeper than the default nesting limit, built by hand, is
  // validated without recursion.
  DocPtr doc(quorvel_document_create());
  QuorvelElement *top = qvtest::make_element(doc.get(), "e");
  ASSERT_EQ(quorvel_document_set_root(doc.get(), top), QUORVEL_OK);
  QuorvelElement *e = top;
  // Each new element becomes the parent of the next, giving a single chain of 100001 e elements
  // including the root. The x added afterwards sits in the innermost one.
  for (int i = 0; i < 100000; ++i) e = qvtest::add_element(doc.get(), e, "e");
  ASSERT_NE(qvtest::add_element(doc.get(), e, "x"), nullptr);
  DtdPtr dtd = dtdtest::parse("<!ELEMENT e (e|x)><!ELEMENT x EMPTY>");
  QuorvelDtdError error{};
  // Every e has exactly one child, an e or, at the bottom, the x, so (e|x) holds all the way down.
  EXPECT_EQ(quorvel_dtd_validate(doc.get(), dtd.get(), &error), 1);
  DtdPtr strict = dtdtest::parse("<!ELEMENT e (e)>");
  // With (e) only the innermost element fails, because its child is x. Getting this error shows
  // that the validator really reached the bottom of the chain. The record can be reused here
  // without a free, as the valid run before it left no strings in it.
  EXPECT_EQ(quorvel_dtd_validate(doc.get(), strict.get(), &error), 0);
  EXPECT_STREQ(error.message, "Element 'e' content model requires 'e'");
  quorvel_dtd_error_free(&error);
}

TEST(DtdValidate, UnderAllocationFailures) {
  const std::string xml = "<r need='1'><e id='x' ref='x'/><e id='y' refs='x y'/><s><a/><b/></s></r>";
  // The document is parsed outside the callback, so the injected failures strike only the parsing
  // of the DTD and the validation.
  DocPtr doc(quorvel_parse_string(xml.data(), xml.size(), nullptr));
  // The document is valid and has IDs, references and a content model, so a run passes through the
  // ID table and the model matching.
  qvtest::run_with_alloc_failures([&](long failing) {
    DtdPtr dtd = dtdtest::parse(
        "<!ELEMENT r ANY><!ELEMENT e EMPTY><!ELEMENT s (a,b)><!ELEMENT a EMPTY><!ELEMENT b EMPTY><!ATTLIST r need CDATA #REQUIRED><!ATTLIST e id ID #IMPLIED ref IDREF #IMPLIED refs "
        "IDREFS #IMPLIED>");
    if (!dtd) return;
    QuorvelDtdError error{};
    int result = quorvel_dtd_validate(doc.get(), dtd.get(), &error);
    // Without an injected failure nothing can excuse another verdict, so the result has to be 1.
    if (failing == 0) {
      EXPECT_EQ(result, 1);
    }
    // Running out of memory may give -1, or 1 if the work could still be finished, but never 0:
    // that would call a valid document invalid.
    EXPECT_TRUE(result == 1 || result == -1) << result;
    if (result == -1) {
      // The message needs memory too and may be missing after a failure. The fallback makes a null
      // message pass, while any other text is still caught.
      EXPECT_STREQ(error.message ? error.message : "Failed to allocate ID table", "Failed to allocate ID table");
    }
    quorvel_dtd_error_free(&error);
  });
}

}  // namespace
