// What the comments of include/quorvel.h promise, call by call: the status
// codes, NULL answers and counts of the cases a comment names, each
// checked against the library. A row fails when the code and the comment
// above its declaration part ways.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>

#include "quorvel.h"

namespace {

// Checks documented answers of the C interface with a table of small calls, each reduced to one
// integer and compared with the expected one. The loop at the end builds a new Fixture for each
// row, hands it to the row's function and lets the destructor free the document before the next
// row starts. Rows may therefore change or empty the tree without affecting one another, and their
// order carries no meaning. The text below supplies the node kinds the rows look for: elements,
// character data, a CDATA section and an include.
constexpr char kXml[] =
    "<r xmlns:p='urn:p'><a id='1'>x</a><![CDATA[c]]><b/>t<p:c/>"
    "<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='f.xml'/></r>";

// Drops the status, so a failed parse shows up only in the handles taken from the document, which
// the loop asserts before it runs a row.
QuorvelDocument *parse(const char *text) {
  int status = 0;
  return quorvel_parse_string(text, std::strlen(text), &status);
}

// A parsed document and handles into it, fresh for every row.
struct Fixture {
  // Members are initialized in the order they are declared, so doc must stay before root, and root
  // before a and include.
  QuorvelDocument *doc = parse(kXml);
  QuorvelElement *root = quorvel_document_root(doc);
  QuorvelElement *a = quorvel_element_first_child(root, "a");
  // The element is written xi:include, yet it is looked up without its prefix.
  QuorvelElement *include = quorvel_element_first_child(root, "include");

  // Looks at direct children of the root only and returns the first match, or null if there is
  // none. For the text kind that is "t" after b, since "x" lies inside a.
  QuorvelNode *child_of_kind(int kind) const {
    for (QuorvelNode *n = quorvel_node_first_child(quorvel_element_as_node(root)); n; n = quorvel_node_next_sibling(n))
      if (quorvel_node_get_type(n) == kind) return n;
    return nullptr;
  }
  ~Fixture() { quorvel_document_free(doc); }
};

// One 64-bit integer holds a negative status, a count or a yes/no answer, so a single comparison
// serves for the whole table.
struct Case {
  const char *promise;                        // the comment's words
  std::function<int64_t(Fixture &)> call;     // the observed code, count or 1/0 for "NULL"
  int64_t expected;
};

// Turns a pointer into a number the table can hold: 1 expects null, 0 expects a handle.
int64_t is_null(const void *p) { return p == nullptr ? 1 : 0; }

// Status starts at 0, so a negative answer can only have been written by the parse call. The
// document is released because the rows look at the status alone.
int status_of_parse_file(const char *path) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_file(path, &status);
  quorvel_document_free(doc);
  return status;
}

TEST(HeaderPromises, EachCommentedCaseAnswersAsItsCommentSays) {
  // Rows depend on what kXml declares. The prefix p is bound on the root while q is bound nowhere,
  // so "p:" can fail only for its form and "q:x" only for its prefix. The child count expects 4
  // because a, b, p:c and xi:include are elements, while the CDATA section and the text "t" are
  // not counted.
  const Case cases[] = {
      // Elements and their names and text.
      {"set_text: -5 for text that is not XML", [](Fixture &f) { return quorvel_element_set_text(f.a, "x\x01y"); },
       QUORVEL_ERROR_INVALID},
      {"set_text: -4 NULL element", [](Fixture &) { return quorvel_element_set_text(nullptr, "x"); },
       QUORVEL_ERROR_NULL},
      {"set_text: NULL empties the element",
       [](Fixture &f) { return quorvel_element_set_text(f.a, nullptr) * 10 + is_null(quorvel_node_first_child(quorvel_element_as_node(f.a))); },
       1},
      {"set_name: -5 for a name that is not a QName", [](Fixture &f) { return quorvel_element_set_name(f.a, "p:"); },
       QUORVEL_ERROR_INVALID},
      {"set_name: -5 for the prefix xmlns", [](Fixture &f) { return quorvel_element_set_name(f.a, "xmlns:x"); },
       QUORVEL_ERROR_INVALID},
      {"set_name: -5 for a prefix not bound in scope", [](Fixture &f) { return quorvel_element_set_name(f.a, "q:x"); },
       QUORVEL_ERROR_INVALID},
      {"element_create: NULL for a name that is not a QName",
       [](Fixture &f) { return is_null(quorvel_element_create(f.doc, "1a")); }, 1},
      {"element_create: the prefix need not be bound",
       [](Fixture &f) { return is_null(quorvel_element_create(f.doc, "q:x")); }, 0},
      {"create_child: NULL for a prefix not bound in the parent's scope",
       [](Fixture &f) { return is_null(quorvel_element_create_child(f.a, "q:x")); }, 1},
      // Attributes.
      {"set_attribute: -5 for a value that is not XML characters",
       [](Fixture &f) { return quorvel_element_set_attribute(f.a, "v", "\x02"); }, QUORVEL_ERROR_INVALID},
      {"set_attribute: -5 for a name that is not a QName",
       [](Fixture &f) { return quorvel_element_set_attribute(f.a, "1v", "x"); }, QUORVEL_ERROR_INVALID},
      {"set_attribute: -5 for a prefix not bound in scope of a placed element",
       [](Fixture &f) { return quorvel_element_set_attribute(f.a, "q:v", "x"); }, QUORVEL_ERROR_INVALID},
      {"remove_attribute: -6 no attribute has that name",
       [](Fixture &f) { return quorvel_element_remove_attribute(f.a, "nope"); }, QUORVEL_ERROR_NOT_FOUND},
      {"remove_all_attributes: 0 for other node kinds",
       [](Fixture &f) {
         // The text node is passed through the element type on purpose, as the row is about a
         // handle whose node is not an element.
         return quorvel_element_remove_all_attributes(
             reinterpret_cast<QuorvelElement *>(f.child_of_kind(QUORVEL_NODE_TEXT)));
       },
       QUORVEL_OK},
      {"attribute_uint: the default for a minus sign",
       [](Fixture &f) {
         // The default 7 differs from 3 and from -3 converted to unsigned, so neither a dropped
         // sign nor a wrapped value could pass for it.
         quorvel_element_set_attribute(f.a, "n", "-3");
         return quorvel_element_attribute_uint(f.a, "n", 7u);
       },
       7},
      {"attributes_snapshot: 0 for a node that is not an element",
       [](Fixture &f) {
         // The remaining arguments are null or 0, which leaves the returned count as the only
         // thing observed.
         return quorvel_element_attributes_snapshot(
             reinterpret_cast<QuorvelElement *>(f.child_of_kind(QUORVEL_NODE_TEXT)), nullptr, 0, nullptr, nullptr, 0,
             nullptr, nullptr, 0, nullptr, nullptr, 0, nullptr);
       },
       0},
      // Namespace declarations.
      {"add_namespace_definition: declaring the same again changes nothing",
       [](Fixture &f) {
         return quorvel_element_add_namespace_definition(f.a, "s", "urn:s") * 10 +
                quorvel_element_add_namespace_definition(f.a, "s", "urn:s") * 100 +
                static_cast<int64_t>(quorvel_element_namespace_count(f.a));
       },
       1},
      {"add_namespace_definition: -5 for a prefix declared for another URI",
       [](Fixture &f) {
         // This call only sets the scene: s must already stand for urn:s before the next line can
         // clash with it.
         quorvel_element_add_namespace_definition(f.a, "s", "urn:s");
         return quorvel_element_add_namespace_definition(f.a, "s", "urn:other");
       },
       QUORVEL_ERROR_INVALID},
      // Generic nodes.
      {"node_child_count: child elements only", [](Fixture &f) { return quorvel_node_child_count(quorvel_element_as_node(f.root)); },
       4},
      {"text_node_get_content: also a CDATA section's text",
       [](Fixture &f) { return std::strcmp(quorvel_text_node_get_content(f.child_of_kind(QUORVEL_NODE_CDATA)), "c"); }, 0},
      {"node_first_child: the document node's children",
       [](Fixture &f) {
         // Compares the handles themselves. The root is the first child because kXml has no
         // comment or processing instruction before it.
         return quorvel_node_first_child(quorvel_document_node(f.doc)) == quorvel_element_as_node(f.root) ? 1 : 0;
       },
       1},
      {"node_last_child: NULL for the document node",
       [](Fixture &f) { return is_null(quorvel_node_last_child(quorvel_document_node(f.doc))); }, 1},
      {"node_get_type: 0, the element kind, for NULL", [](Fixture &) { return quorvel_node_get_type(nullptr); },
       QUORVEL_NODE_ELEMENT},
      {"node_unlink: -6 for a top-level node",
       [](Fixture &f) { return quorvel_node_unlink(quorvel_element_as_node(f.root)); }, QUORVEL_ERROR_NOT_FOUND},
      // Leaves.
      {"text_node_create: NULL for text that is not XML characters",
       [](Fixture &f) { return is_null(quorvel_text_node_create(f.doc, "\x03")); }, 1},
      {"pi_node_create: NULL for the target xml in any case",
       [](Fixture &f) { return is_null(quorvel_pi_node_create(f.doc, "XmL", "d")); }, 1},
      {"text_node_set_content: -5 for text that is not XML characters",
       [](Fixture &f) { return quorvel_text_node_set_content(f.child_of_kind(QUORVEL_NODE_TEXT), "\x04"); },
       QUORVEL_ERROR_INVALID},
      // Documents.
      {"set_root: -5 for an element with a parent", [](Fixture &f) { return quorvel_document_set_root(f.doc, f.a); },
       QUORVEL_ERROR_INVALID},
      {"document_add_comment: NULL for text a comment cannot hold",
       [](Fixture &f) { return is_null(quorvel_document_add_comment(f.doc, "a-")); }, 1},
      {"absorb: -5 for the same document", [](Fixture &f) { return quorvel_document_absorb(f.doc, f.doc); },
       QUORVEL_ERROR_INVALID},
      {"remove_children: the document node loses its root",
       [](Fixture &f) {
         return quorvel_element_remove_children(reinterpret_cast<QuorvelElement *>(quorvel_document_node(f.doc))) * 10 +
                is_null(quorvel_document_root(f.doc));
       },
       1},
      {"dtd_validate: 1 for a document without root element",
       [](Fixture &) {
         // The fixture's document has a root, so this row needs a new one that was never given
         // any.
         QuorvelDocument *empty = quorvel_document_create();
         // 18 is the length of the declaration without its terminating null; a change to the text
         // must change it too.
         QuorvelDtd *dtd = quorvel_dtd_parse("<!ELEMENT r EMPTY>", 18);
         // The verdict is kept in a local so that the DTD and the document can be released before
         // returning.
         const int valid = quorvel_dtd_validate(empty, dtd, nullptr);
         quorvel_dtd_free(dtd);
         quorvel_document_free(empty);
         return valid;
       },
       1},
      // Parsing.
      {"parse_file: -4 for a NULL path", [](Fixture &) { return status_of_parse_file(nullptr); }, QUORVEL_ERROR_NULL},
      {"parse_file: -6 for a file that cannot be read",
       [](Fixture &) { return status_of_parse_file("/nonexistent/dir/file.xml"); }, QUORVEL_ERROR_NOT_FOUND},
      {"parse_fragment: -4 for a NULL target",
       [](Fixture &) {
         // Starting from 0 means the expected error must come from the call itself. The fragment
         // is well-formed, which leaves the null target as the only cause of failure.
         int status = 0;
         quorvel_parse_fragment("<x/>", 4, nullptr, &status);
         return status;
       },
       QUORVEL_ERROR_NULL},
      // Serialization.
      {"serialize_into: *length left alone when no text could be made",
       [](Fixture &) {
         uint64_t length = 99;
         return static_cast<int64_t>(quorvel_document_serialize_into(nullptr, nullptr, 0, &length, nullptr) + length);
       },
       99},
      // XInclude.
      {"xinclude_get_parse: \"xml\" for an include without parse attribute",
       [](Fixture &f) { return std::strcmp(quorvel_xinclude_get_parse(f.include), "xml"); }, 0},
      {"xinclude_get_parse: NULL for an element that is not an include",
       [](Fixture &f) { return is_null(quorvel_xinclude_get_parse(f.a)); }, 1},
      {"xinclude_process: -5 for a target that cannot be read and no fallback",
       [](Fixture &f) { return quorvel_xinclude_process(f.doc, "/nonexistent/dir/host.xml"); }, QUORVEL_ERROR_INVALID},
  };
  for (const Case &c : cases) {
    Fixture fixture;
    // Without these two checks a failed lookup would hand null to the rows, and they would then
    // test the null case instead of the one they name.
    ASSERT_NE(fixture.a, nullptr);
    ASSERT_NE(fixture.include, nullptr);
    // The promise text is printed on failure, since the number alone would not tell which row
    // broke.
    EXPECT_EQ(c.call(fixture), c.expected) << c.promise;
  }
}

}  // namespace
