// Every editing call that stores a name, a text, a comment, an instruction,
// a CDATA section, an attribute value or a namespace binding refuses what
// XML 1.0 with namespaces cannot write, saying why in the last error and
// the document's error, and changes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "quorvel.h"

namespace {

// Drives the library's editing calls with a table of bad inputs, then with borderline good ones.
// The fixture builds a small document with a root, one bound prefix and a node of each kind the
// setters change. A table row pairs an input with a lambda that passes it to one call and reports
// whether it was refused. The first test gives every row a new document, compares its serialized
// form before and after the call, and looks for the row's strings in the error. The second test
// passes inputs just inside the same limits and expects success.
struct Fixture {
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelElement *root = nullptr;
  QuorvelNode *text = nullptr, *comment = nullptr, *cdata = nullptr, *pi = nullptr;
  Fixture() {
    root = quorvel_element_create(doc, "r");
    quorvel_document_set_root(doc, root);
    // The rows and tests rely on exactly this binding: 'p' is taken, so declaring it again with
    // another URI is refused, while 'q' stays unbound, so names such as "q:x" are refused.
    quorvel_element_add_namespace_definition(root, "p", "urn:p");
    text = quorvel_text_node_create(doc, "t");
    comment = quorvel_comment_node_create(doc, "c");
    cdata = quorvel_cdata_node_create(doc, "d");
    pi = quorvel_pi_node_create(doc, "t", "d");
    // The nodes must hang under the root, because written() serializes the document and would not
    // show a change to a detached node.
    for (QuorvelNode *n : {text, comment, cdata, pi}) quorvel_element_append_child(root, n);
  }
  ~Fixture() { quorvel_document_free(doc); }
  std::string written() {
    char *text = quorvel_document_serialize(doc, nullptr);
    std::string out = text ? text : "<none>";
    quorvel_free_string(text);
    return out;
  }
};

struct Refusal {
  const char *call;
  const char *bad;       // the content refused
  const char *message;   // part of the last error
  // Runs the call with the content; true when it reported a refusal (-5 or NULL).
  std::function<bool(Fixture &, const char *)> run;
};

// Any other failure status gives false, so a call that fails for a different reason does not pass
// as a refusal.
bool refused(QuorvelStatus status) { return status == QUORVEL_ERROR_INVALID; }

// Each lambda fixes every argument but one to a good value, so the row's input is the only thing
// left to object to.
std::vector<Refusal> refusals() {
  // A creating call signals refusal only by null, which gives no reason; the message checks in the
  // test supply it. This element has no parent, unlike the one in create_child, whose prefix is
  // looked up from the root.
  auto element_create = [](Fixture &f, const char *v) { return quorvel_element_create(f.doc, v) == nullptr; };
  auto create_child = [](Fixture &f, const char *v) { return quorvel_element_create_child(f.root, v) == nullptr; };
  auto set_name = [](Fixture &f, const char *v) { return refused(quorvel_element_set_name(f.root, v)); };
  auto set_attribute_name = [](Fixture &f, const char *v) {
    return refused(quorvel_element_set_attribute(f.root, v, "v"));
  };
  auto set_attribute_value = [](Fixture &f, const char *v) {
    return refused(quorvel_element_set_attribute(f.root, "a", v));
  };
  // The name "a" is valid, so only the value can be at fault. The count of 1 must match the two
  // one-entry arrays.
  auto new_with_attributes = [](Fixture &f, const char *v) {
    const char *names[] = {"a"};
    const char *values[] = {v};
    return quorvel_element_new_with_attributes(f.doc, "e", names, values, 1) == nullptr;
  };
  auto set_text = [](Fixture &f, const char *v) { return refused(quorvel_element_set_text(f.root, v)); };
  auto text_create = [](Fixture &f, const char *v) { return quorvel_text_node_create(f.doc, v) == nullptr; };
  auto text_set = [](Fixture &f, const char *v) { return refused(quorvel_text_node_set_content(f.text, v)); };
  auto comment_create = [](Fixture &f, const char *v) { return quorvel_comment_node_create(f.doc, v) == nullptr; };
  auto comment_set = [](Fixture &f, const char *v) { return refused(quorvel_comment_node_set_content(f.comment, v)); };
  auto document_comment = [](Fixture &f, const char *v) { return quorvel_document_add_comment(f.doc, v) == nullptr; };
  auto cdata_create = [](Fixture &f, const char *v) { return quorvel_cdata_node_create(f.doc, v) == nullptr; };
  auto cdata_set = [](Fixture &f, const char *v) { return refused(quorvel_cdata_node_set_content(f.cdata, v)); };
  auto pi_create_target = [](Fixture &f, const char *v) { return quorvel_pi_node_create(f.doc, v, "d") == nullptr; };
  auto pi_create_data = [](Fixture &f, const char *v) { return quorvel_pi_node_create(f.doc, "t", v) == nullptr; };
  auto pi_set_target = [](Fixture &f, const char *v) { return refused(quorvel_pi_node_set_target(f.pi, v)); };
  auto pi_set_data = [](Fixture &f, const char *v) { return refused(quorvel_pi_node_set_data(f.pi, v)); };
  auto document_pi = [](Fixture &f, const char *v) { return quorvel_document_add_pi(f.doc, v, "d") == nullptr; };
  auto document_pi_data = [](Fixture &f, const char *v) {
    return quorvel_document_append_pi(f.doc, "t", v) == nullptr;
  };
  auto entity_ref = [](Fixture &f, const char *v) { return quorvel_entity_ref_node_create(f.doc, v) == nullptr; };
  // The URI is always "urn:x", which is why even "xml" is refused here: that prefix may be bound
  // only to its own namespace.
  auto declare_prefix = [](Fixture &f, const char *v) {
    return refused(quorvel_element_add_namespace_definition(f.root, v, "urn:x"));
  };
  // A prefix is always given, so the empty URI is refused, whereas the default namespace accepts
  // it.
  auto declare_uri = [](Fixture &f, const char *v) {
    return refused(quorvel_element_add_namespace_definition(f.root, "q", v));
  };
  auto default_namespace = [](Fixture &f, const char *v) {
    return refused(quorvel_element_set_default_namespace(f.root, v));
  };
  // The first string must appear in the error but does not select the call; the lambda does. The
  // new_with_attributes row therefore expects the error to name quorvel_element_set_attribute.
  // Offsets count bytes from zero: in "ctl\x01" the letters fill 0 to 2 and the control byte is at
  // 3. With several bad bytes, the first is reported.
  return {
      {"quorvel_element_create", "1a", "not a valid element name", element_create},
      {"quorvel_element_create", "a:b:c", "not a valid element name", element_create},
      {"quorvel_element_create", "a b", "not a valid element name", element_create},
      {"quorvel_element_create", ":a", "not a valid element name", element_create},
      {"quorvel_element_create", "xmlns:a", "prefix 'xmlns'", element_create},
      {"quorvel_element_create", "a\xFF", "not a valid element name", element_create},
      {"quorvel_element_create_child", "q:x", "prefix 'q' of 'q:x' is not bound", create_child},
      {"quorvel_element_set_name", "q:x", "prefix 'q' of 'q:x' is not bound", set_name},
      {"quorvel_element_set_name", "a<b", "not a valid element name", set_name},
      {"quorvel_element_set_attribute", "q:a", "prefix 'q' of 'q:a' is not bound", set_attribute_name},
      {"quorvel_element_set_attribute", "a=b", "not a valid attribute name", set_attribute_name},
      {"quorvel_element_set_attribute", "xmlns:xmlns", "prefix 'xmlns' cannot be declared", set_attribute_name},
      {"quorvel_element_set_attribute", "ctl\x01", "byte 0x01 at offset 3", set_attribute_value},
      {"quorvel_element_set_attribute", "bad \xFF", "byte 0xFF at offset 4", set_attribute_value},
      {"quorvel_element_set_attribute", "\xED\xA0\x80", "byte 0xED", set_attribute_value},  // a surrogate
      {"quorvel_element_set_attribute", "\xEF\xBF\xBE", "byte 0xEF", set_attribute_value},  // U+FFFE
      {"quorvel_element_set_attribute", "\xC0\xBC", "byte 0xC0", set_attribute_value},      // overlong '<'
      {"quorvel_element_set_attribute", "\xE2\x82", "byte 0xE2", set_attribute_value},      // cut short
      {"quorvel_element_set_attribute", "x\x1B", "byte 0x1B", new_with_attributes},
      {"quorvel_element_set_text", "ctl\x01 and \xFF", "byte 0x01 at offset 3", set_text},
      {"quorvel_text_node_create", "\x0C", "byte 0x0C", text_create},
      {"quorvel_text_node_set_content", "a\xF5\x80\x80\x80", "byte 0xF5", text_set},
      {"quorvel_comment_node_create", "a--b", "\"--\"", comment_create},
      {"quorvel_comment_node_create", "ends-", "end in '-'", comment_create},
      {"quorvel_comment_node_create", "\x02", "byte 0x02", comment_create},
      {"quorvel_comment_node_set_content", "--", "\"--\"", comment_set},
      {"quorvel_document_add_comment", "x -- y", "\"--\"", document_comment},
      {"quorvel_cdata_node_create", "a]]>b", "\"]]>\"", cdata_create},
      {"quorvel_cdata_node_create", "\x1F", "byte 0x1F", cdata_create},
      {"quorvel_cdata_node_set_content", "]]>", "\"]]>\"", cdata_set},
      {"quorvel_pi_node_create", "xml", "reserved", pi_create_target},
      {"quorvel_pi_node_create", "XmL", "reserved", pi_create_target},
      {"quorvel_pi_node_create", "a:b", "not a valid instruction target", pi_create_target},
      {"quorvel_pi_node_create", "", "not a valid instruction target", pi_create_target},
      {"quorvel_pi_node_create", "x ?> y", "\"?>\"", pi_create_data},
      {"quorvel_pi_node_set_target", "1t", "not a valid instruction target", pi_set_target},
      {"quorvel_pi_node_set_data", "?>", "\"?>\"", pi_set_data},
      {"quorvel_pi_node_set_data", "\x7F\x80", "byte 0x80", pi_set_data},
      {"quorvel_document_add_pi", "xml", "reserved", document_pi},
      {"quorvel_document_append_pi", "a?>", "\"?>\"", document_pi_data},
      {"quorvel_entity_ref_node_create", "a b", "not a valid entity name", entity_ref},
      {"quorvel_element_add_namespace_definition", "xmlns", "prefix 'xmlns' cannot be declared", declare_prefix},
      {"quorvel_element_add_namespace_definition", "xml", "cannot be bound", declare_prefix},
      {"quorvel_element_add_namespace_definition", "1p", "not a valid prefix", declare_prefix},
      {"quorvel_element_add_namespace_definition", "", "cannot be bound to the empty URI", declare_uri},
      {"quorvel_element_add_namespace_definition", "http://www.w3.org/2000/xmlns/", "cannot be bound", declare_uri},
      {"quorvel_element_add_namespace_definition", "urn:\x01", "byte 0x01", declare_uri},
      {"quorvel_element_set_attribute", "urn:x", "already declares 'xmlns:p'", [](Fixture &f, const char *v) {
         // Goes through the attribute call rather than the namespace call: "xmlns:p" with "urn:x"
         // clashes with the fixture's "urn:p".
         return refused(quorvel_element_set_attribute(f.root, "xmlns:p", v));
       }},
      {"quorvel_element_add_namespace_definition", "urn:other", "already declares the prefix 'p'",
       [](Fixture &f, const char *v) { return refused(quorvel_element_add_namespace_definition(f.root, "p", v)); }},
      {"quorvel_element_set_default_namespace", "http://www.w3.org/XML/1998/namespace", "default namespace cannot be",
       default_namespace},
  };
}

TEST(EditingRefusals, EachCallRefusesWhatXmlCannotWriteAndSaysWhy) {
  for (const Refusal &r : refusals()) {
    if (!r.run) continue;
    SCOPED_TRACE(std::string(r.call) + " with '" + r.bad + "'");
    // Built anew for each row, so no row depends on what an earlier one left behind.
    Fixture f;
    const std::string before = f.written();
    quorvel_element_set_attribute(f.root, "reset", "1");  // the last error is not left over from elsewhere
    // The attribute has to go again, since the snapshot was taken before it was set and the final
    // comparison would otherwise differ.
    quorvel_element_remove_attribute(f.root, "reset");
    EXPECT_TRUE(r.run(f, r.bad));
    const char *error = quorvel_last_error();
    // Stops the test on null, because building a std::string from a null pointer is undefined.
    ASSERT_NE(error, nullptr);
    EXPECT_NE(std::string(error).find(r.call), std::string::npos) << error;
    EXPECT_NE(std::string(error).find(r.message), std::string::npos) << error;
    const char *document_error = quorvel_document_last_error(f.doc);
    ASSERT_NE(document_error, nullptr);
    // Compares the characters, not the pointers, so the two errors may live in separate buffers.
    EXPECT_STREQ(document_error, error);
    EXPECT_EQ(f.written(), before);  // nothing changed
  }
}

// What the calls accept at the edges of the rules.
TEST(EditingRefusals, TheEdgesOfTheRulesAreAccepted) {
  // One fixture serves the whole test, so order matters: a declaration made by one line is in
  // force for those after it.
  Fixture f;
  // Holds two accented letters, then a digit, '-', '.', '_' and U+203F, which XML allows inside a
  // name but not at its start.
  EXPECT_NE(quorvel_element_create(f.doc, "\xC3\xA9l\xC3\xA9ment-1.x_\xE2\x80\xBF"), nullptr);
  // The prefix 'xml' is bound by definition and needs no declaration.
  EXPECT_NE(quorvel_element_create(f.doc, "xml:e"), nullptr);
  EXPECT_NE(quorvel_element_create(f.doc, "q:detached"), nullptr);  // bound when placed, or refused when written
  EXPECT_NE(quorvel_element_create_child(f.root, "p:x"), nullptr);
  EXPECT_EQ(quorvel_element_set_attribute(f.root, "xml:lang", "en"), QUORVEL_OK);
  // Declares 'q' by way of an attribute; the next line needs this, as "q:a" is refused while 'q'
  // is unbound.
  EXPECT_EQ(quorvel_element_set_attribute(f.root, "xmlns:q", "urn:q"), QUORVEL_OK);
  // Tab, newline and carriage return are the only characters below 0x20 that XML 1.0 allows.
  // U+1F600 tests a four-byte sequence, and U+FFFD is the last character before the refused
  // U+FFFE.
  EXPECT_EQ(quorvel_element_set_attribute(f.root, "q:a", "tab\tnl\ncr\r \xF0\x9F\x98\x80 \xEF\xBF\xBD"), QUORVEL_OK);
  EXPECT_EQ(quorvel_element_add_namespace_definition(f.root, "xml", "http://www.w3.org/XML/1998/namespace"),
            QUORVEL_OK);
  EXPECT_EQ(quorvel_element_set_default_namespace(f.root, ""), QUORVEL_OK);
  // Single hyphens are fine, even at the start; only a double one or one at the very end is
  // refused.
  EXPECT_NE(quorvel_comment_node_create(f.doc, "- a - b -x"), nullptr);
  // Has both "]]" and "]>", but the space keeps them from forming the closing "]]>".
  EXPECT_NE(quorvel_cdata_node_create(f.doc, "]] > ]>"), nullptr);
  // The reservation covers the whole target 'xml' in any letter case, not longer names that begin
  // with it.
  EXPECT_NE(quorvel_pi_node_create(f.doc, "xml-stylesheet", "href='a'"), nullptr);
  EXPECT_NE(quorvel_pi_node_create(f.doc, "xmlfoo", "? >"), nullptr);
}

}  // namespace
