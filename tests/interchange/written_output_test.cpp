// Documents built through the editing calls, written by the serializer and
// read again by libxml2 with namespaces: every output is namespace
// well-formed, and libxml2 finds the same tree by expanded names. A prefix
// bound nowhere makes the writer refuse, with a message.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "libxml2_oracle.h"
#include "quorvel.h"

namespace {

std::string take(char *text) {
  std::string out = text ? text : "";
  quorvel_free_string(text);
  return out;
}

// Writes the document, has libxml2 read the text and compares trees.
void expect_written_as_built(QuorvelDocument *doc) {
  char *text = quorvel_document_serialize(doc, nullptr);
  ASSERT_NE(text, nullptr) << quorvel_last_error();
  const std::string written = take(text);
  qvtest::OracleVerdict oracle = qvtest::libxml2_read(written);
  ASSERT_TRUE(oracle.well_formed) << oracle.errors << "\n" << written;
  EXPECT_EQ(oracle.names, qvtest::expanded_names(doc)) << written;
}

QuorvelDocument *parse(const std::string &text) {
  int status = 0;
  QuorvelDocument *doc = quorvel_parse_string(text.data(), text.size(), &status);
  EXPECT_NE(doc, nullptr) << text << ": " << (quorvel_last_error() ? quorvel_last_error() : "");
  return doc;
}

QuorvelElement *child_at(QuorvelElement *e, int index) {
  QuorvelElement *c = quorvel_element_first_child_any(e);
  while (c && index-- > 0) c = quorvel_element_next_sibling_any(c);
  return c;
}

// Every edit of a tree whose names are bound leaves them bound: after it
// the writer writes the tree, libxml2 reads what it wrote, and the names
// read back are those of the tree (a declaration taken away leaves its
// URI to the elements and attributes that used it; a subtree moved or
// copied out of its declarations' scope takes them along; an edit that
// would need an unbound prefix is refused).
TEST(WrittenOutput, EditsLeaveNoPrefixUnbound) {
  using Edit = void (*)(QuorvelDocument *, QuorvelElement *);
  struct Case {
    const char *name;
    Edit edit;
  };
  // r > s (declares p and d) > p:a[@p:x, @d:y] > p:b ; r > t
  const std::string source =
      "<r><s xmlns:p='urn:p' xmlns:d='urn:d'><p:a p:x='1' d:y='2'><p:b/></p:a></s><t/></r>";
  const Case cases[] = {
      {"remove the declaration of p",
       [](QuorvelDocument *, QuorvelElement *r) {
         ASSERT_EQ(quorvel_element_remove_namespace_definition(child_at(r, 0), "p"), QUORVEL_OK);
       }},
      {"remove both declarations",
       [](QuorvelDocument *, QuorvelElement *r) {
         ASSERT_EQ(quorvel_element_remove_namespace_definition(child_at(r, 0), "d"), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_remove_namespace_definition(child_at(r, 0), "p"), QUORVEL_OK);
       }},
      {"add and remove a declaration on the element, then move it",
       [](QuorvelDocument *, QuorvelElement *r) {
         QuorvelElement *a = child_at(child_at(r, 0), 0);
         ASSERT_EQ(quorvel_element_add_namespace_definition(a, "q", "urn:q"), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_set_attribute(a, "q:z", "3"), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_remove_namespace_definition(a, "q"), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_append_child(child_at(r, 1), quorvel_element_as_node(a)), QUORVEL_OK);
       }},
      {"append out of scope",
       [](QuorvelDocument *, QuorvelElement *r) {
         QuorvelElement *a = child_at(child_at(r, 0), 0);
         ASSERT_EQ(quorvel_element_append_child(child_at(r, 1), quorvel_element_as_node(a)), QUORVEL_OK);
       }},
      {"prepend the inner element out of scope",
       [](QuorvelDocument *, QuorvelElement *r) {
         QuorvelElement *b = child_at(child_at(child_at(r, 0), 0), 0);
         ASSERT_EQ(quorvel_element_prepend_child(child_at(r, 1), quorvel_element_as_node(b)), QUORVEL_OK);
       }},
      {"insert before and after out of scope",
       [](QuorvelDocument *, QuorvelElement *r) {
         QuorvelElement *a = child_at(child_at(r, 0), 0);
         QuorvelElement *b = child_at(a, 0);
         ASSERT_EQ(quorvel_element_insert_before(quorvel_element_as_node(child_at(r, 1)), quorvel_element_as_node(b)),
                   QUORVEL_OK);
         ASSERT_EQ(quorvel_element_insert_after(quorvel_element_as_node(child_at(r, 2)), quorvel_element_as_node(a)),
                   QUORVEL_OK);
       }},
      {"unlink, then make it the root",
       [](QuorvelDocument *doc, QuorvelElement *r) {
         QuorvelElement *a = child_at(child_at(r, 0), 0);
         ASSERT_EQ(quorvel_node_unlink(quorvel_element_as_node(a)), QUORVEL_OK);
         ASSERT_EQ(quorvel_document_set_root(doc, a), QUORVEL_OK);
       }},
      {"remove, then append elsewhere",
       [](QuorvelDocument *, QuorvelElement *r) {
         QuorvelElement *s = child_at(r, 0);
         QuorvelElement *a = child_at(s, 0);
         ASSERT_EQ(quorvel_element_remove_child(s, quorvel_element_as_node(a)), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_remove_namespace_definition(s, "p"), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_append_child(child_at(r, 1), quorvel_element_as_node(a)), QUORVEL_OK);
       }},
      {"copies, placed and as the root",
       [](QuorvelDocument *doc, QuorvelElement *r) {
         QuorvelElement *a = child_at(child_at(r, 0), 0);
         ASSERT_NE(quorvel_element_append_copy(child_at(r, 1), a), nullptr);
         QuorvelElement *copy = quorvel_element_copy(a, doc);
         ASSERT_NE(copy, nullptr);
         ASSERT_EQ(quorvel_element_append_child(child_at(r, 1), quorvel_element_as_node(copy)), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_remove_children(child_at(r, 0)), QUORVEL_OK);
       }},
      {"edits that need an unbound prefix are refused",
       [](QuorvelDocument *, QuorvelElement *r) {
         QuorvelElement *t = child_at(r, 1);
         EXPECT_EQ(quorvel_element_set_name(t, "p:t"), QUORVEL_ERROR_INVALID);
         EXPECT_EQ(quorvel_element_set_attribute(t, "p:k", "v"), QUORVEL_ERROR_INVALID);
         EXPECT_EQ(quorvel_element_create_child(t, "p:c"), nullptr);
         EXPECT_EQ(quorvel_element_set_namespace(t, "urn:p"), -6);
       }},
      {"renaming and rebinding in scope",
       [](QuorvelDocument *, QuorvelElement *r) {
         QuorvelElement *a = child_at(child_at(r, 0), 0);
         ASSERT_EQ(quorvel_element_set_name(a, "d:a"), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_set_namespace(child_at(a, 0), ""), QUORVEL_OK);
         ASSERT_EQ(quorvel_element_remove_namespace_definition(child_at(r, 0), "d"), QUORVEL_OK);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QuorvelDocument *doc = parse(source);
    ASSERT_NE(doc, nullptr);
    c.edit(doc, quorvel_document_root(doc));
    expect_written_as_built(doc);
    // A copy of the document is written the same way.
    QuorvelDocument *copy = quorvel_document_copy(doc);
    ASSERT_NE(copy, nullptr);
    char *original = quorvel_element_serialize(quorvel_document_root(doc), nullptr);
    char *copied = quorvel_element_serialize(quorvel_document_root(copy), nullptr);
    ASSERT_NE(original, nullptr);
    ASSERT_NE(copied, nullptr) << quorvel_last_error();
    EXPECT_EQ(take(copied), take(original));
    quorvel_document_free(copy);
    quorvel_document_free(doc);
  }
}

TEST(WrittenOutput, CreatedPrefixedNamesAreDeclaredOrRefused) {
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelElement *root = quorvel_element_create(doc, "x:thing");
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(quorvel_element_set_attribute(root, "y:attr", "1"), QUORVEL_OK);  // detached: checked when written
  ASSERT_EQ(quorvel_document_set_root(doc, root), QUORVEL_OK);
  // Placed now: a text XML cannot hold is refused.
  EXPECT_EQ(quorvel_element_set_text(root, "ctl\x01 and \xFF"), QUORVEL_ERROR_INVALID);
  EXPECT_EQ(quorvel_document_serialize(doc, nullptr), nullptr);
  ASSERT_NE(quorvel_last_error(), nullptr);
  EXPECT_NE(std::string(quorvel_last_error()).find("prefix 'x' is bound to no namespace"), std::string::npos)
      << quorvel_last_error();
  EXPECT_EQ(quorvel_element_serialize(root, nullptr), nullptr);
  // Bound, it is written with its declarations.
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "x", "urn:x"), QUORVEL_OK);
  EXPECT_EQ(quorvel_document_serialize(doc, nullptr), nullptr);  // y still unbound
  EXPECT_NE(std::string(quorvel_last_error()).find("attribute 'y:attr'"), std::string::npos);
  ASSERT_EQ(quorvel_element_add_namespace_definition(root, "y", "urn:y"), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_set_text(root, "ok \xC3\xA9"), QUORVEL_OK);
  expect_written_as_built(doc);
  // A child written alone declares what it takes from above.
  QuorvelElement *child = quorvel_element_create_child(root, "y:c");
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(quorvel_element_set_attribute(child, "x:a", "2"), QUORVEL_OK);
  const std::string alone = take(quorvel_element_serialize(child, nullptr));
  qvtest::OracleVerdict oracle = qvtest::libxml2_read(alone);
  EXPECT_TRUE(oracle.well_formed) << alone << oracle.errors;
  EXPECT_EQ(oracle.names, "<{urn:y}c {urn:x}a=2></>");
  quorvel_document_free(doc);
}

TEST(WrittenOutput, NamespacedNodesMovedAndCopiedBetweenDocuments) {
  const std::string source =
      "<a:r xmlns:a='urn:a' xmlns='urn:d'><a:c a:x='1' xmlns:b='urn:b'><b:d b:y='2'><e/></b:d></a:c>"
      "<f xmlns=''><a:g/></f></a:r>";
  QuorvelDocument *from = parse(source);
  ASSERT_NE(from, nullptr);
  QuorvelElement *c = quorvel_element_first_child_any(quorvel_document_root(from));
  QuorvelElement *d = quorvel_element_first_child_any(c);
  QuorvelElement *f = quorvel_element_next_sibling_any(c);

  // Into a document declaring nothing, by each kind of move and copy.
  QuorvelDocument *to = quorvel_document_create();
  QuorvelElement *root = quorvel_element_create(to, "host");
  ASSERT_EQ(quorvel_document_set_root(to, root), QUORVEL_OK);
  ASSERT_EQ(quorvel_element_append_child(root, quorvel_element_as_node(c)), QUORVEL_OK);
  ASSERT_NE(quorvel_element_append_copy(root, d), nullptr);
  ASSERT_NE(quorvel_element_insert_copy_before(quorvel_element_first_child_any(root), f), nullptr);
  QuorvelElement *detached = quorvel_element_copy(d, to);
  ASSERT_NE(detached, nullptr);
  ASSERT_EQ(quorvel_element_prepend_child(root, quorvel_element_as_node(detached)), QUORVEL_OK);
  expect_written_as_built(to);

  // Within the source: an element moved out of the scope of its prefixes.
  ASSERT_EQ(quorvel_element_append_child(f, quorvel_element_as_node(d)), QUORVEL_OK);
  expect_written_as_built(from);

  // A whole copy of the document.
  QuorvelDocument *copy = quorvel_document_copy(from);
  ASSERT_NE(copy, nullptr);
  expect_written_as_built(copy);
  quorvel_document_free(copy);
  quorvel_document_free(to);
  quorvel_document_free(from);
}

// Random trees built through the C interface from a fixed seed: names
// with and without prefixes, declarations on random ancestors, attributes,
// text with characters from every plane, comments, instructions, CDATA,
// renames, moves and copies between two documents, and contents XML cannot
// hold (which must be refused). Every document written is read by libxml2
// without error and gives the same tree.
class RandomTrees {
 public:
  explicit RandomTrees(unsigned seed) : random_(seed) {}

  void build(QuorvelDocument *doc, QuorvelDocument *other) {
    QuorvelElement *root = quorvel_element_create(doc, "root");
    ASSERT_EQ(quorvel_document_set_root(doc, root), QUORVEL_OK);
    std::vector<QuorvelElement *> elements{root};
    const int steps = 10 + pick(50);
    for (int i = 0; i < steps; ++i) {
      QuorvelElement *at = elements[pick(elements.size())];
      switch (pick(12)) {
        case 0:
          quorvel_element_add_namespace_definition(at, prefix(), uri());
          break;
        case 1:
        case 2: {
          QuorvelElement *child = quorvel_element_create_child(at, name().c_str());
          if (child) elements.push_back(child);
          break;
        }
        case 3:
          quorvel_element_set_attribute(at, name().c_str(), text().c_str());
          break;
        case 4:
          quorvel_element_append_child(at, quorvel_text_node_create(doc, text().c_str()));
          break;
        case 5:
          quorvel_element_append_child(at, quorvel_comment_node_create(doc, text().c_str()));
          break;
        case 6:
          quorvel_element_append_child(at, quorvel_cdata_node_create(doc, text().c_str()));
          break;
        case 7:
          quorvel_element_append_child(at, quorvel_pi_node_create(doc, pick(2) ? "pi" : "t-1", text().c_str()));
          break;
        case 8:
          if (at != root) quorvel_element_set_name(at, name().c_str());
          break;
        case 9: {
          // A subtree of the other document, copied in with its namespaces.
          QuorvelElement *source = quorvel_document_root(other);
          for (int depth = pick(3); depth > 0 && quorvel_element_first_child_any(source); --depth)
            source = quorvel_element_first_child_any(source);
          QuorvelElement *copy = pick(2) ? quorvel_element_append_copy(at, source) : quorvel_element_copy(source, doc);
          if (copy && !quorvel_element_parent(copy)) quorvel_element_append_child(at, quorvel_element_as_node(copy));
          break;
        }
        case 10: {
          // A move within the document, unless it would make a cycle.
          QuorvelElement *moved = elements[pick(elements.size())];
          if (moved != root) quorvel_element_append_child(at, quorvel_element_as_node(moved));
          break;
        }
        default:
          quorvel_element_set_default_namespace(at, pick(3) ? uri() : "");
          break;
      }
    }
  }

 private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  const char *prefix() {
    static const char *const kPrefixes[] = {"a", "b", "c", "xml", "\xC3\xA9"};
    return kPrefixes[pick(5)];
  }
  const char *uri() {
    static const char *const kUris[] = {"urn:1", "urn:2", "http://example.com/x?y=1&z=\"2\"", "urn:<>",
                                        "http://www.w3.org/XML/1998/namespace"};
    return kUris[pick(5)];
  }
  std::string name() {
    static const char *const kLocals[] = {"e", "item", "\xE4\xB8\xAD", "x.y-z", "_u", "bad name", "1st", "a:b:c"};
    std::string local = kLocals[pick(8)];
    return pick(3) ? local : std::string(prefix()) + ":" + local;
  }
  std::string text() {
    static const char *const kPieces[] = {
        "plain", " ", "<", ">", "&", "\"", "'", "]]>", "--", "-", "?>", "\t", "\n", "\r", "\r\n",
        "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xEF\xBF\xBD", "\x01", "\xFF", "\xED\xA0\x80", "&amp;"};
    std::string out;
    for (int n = static_cast<int>(pick(6)); n >= 0; --n) out += kPieces[pick(23)];
    return out;
  }

  std::mt19937 random_;
};

TEST(WrittenOutput, RandomTreesAreReadBackByLibxml2) {
  const std::string other_text =
      "<o:r xmlns:o='urn:o' xmlns='urn:default'><o:s o:k='v' xmlns:p='urn:p'><p:t p:q='1'><u/></p:t></o:s></o:r>";
  int written = 0;
  for (unsigned seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE(seed);
    QuorvelDocument *other = parse(other_text);
    QuorvelDocument *doc = quorvel_document_create();
    RandomTrees(seed).build(doc, other);
    char *text = quorvel_document_serialize(doc, nullptr);
    if (text) {
      ++written;
      const std::string output = take(text);
      qvtest::OracleVerdict oracle = qvtest::libxml2_read(output);
      EXPECT_TRUE(oracle.well_formed) << oracle.errors << "\n" << output;
      if (oracle.well_formed) {
        EXPECT_EQ(oracle.names, qvtest::expanded_names(doc)) << output;
      }
    } else {
      // Only a prefix left unbound (a detached copy placed where nothing
      // binds it, say) stops the writer; it says so.
      ASSERT_NE(quorvel_last_error(), nullptr);
      EXPECT_NE(std::string(quorvel_last_error()).find("is bound to no namespace"), std::string::npos)
          << quorvel_last_error();
    }
    quorvel_document_free(doc);
    quorvel_document_free(other);
  }
  EXPECT_GT(written, 300);
}

}  // namespace
