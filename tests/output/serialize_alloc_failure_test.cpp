// Every serialization and canonicalization entry point under allocation
// failures: each failure gives NULL, 0 or the documented status, never a
// partial text, and leaves destinations and files untouched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "output/serializer_settings.h"
#include "serialize_support.h"
#include "support/alloc_failure.h"

namespace {

using qvtest::DocPtr;
using qvtest::take_string;

// Repeats serializing, canonicalizing and saving calls while their allocations are made to fail in
// turn. The fixture parses one sample document before any failure is armed; each test wraps a call
// in a function that returns its text, or kNull when the call reports failure.
// expect_whole_or_nothing first runs that function undisturbed for the expected text, then accepts
// only this text or kNull from the failing runs. kNull must therefore differ from every real
// output.
constexpr const char *kNull = "<null>";

// A document whose text outgrows the first output block, with every node
// kind, namespaces, attribute references and a chain deeper than the
// writer's first frame stack.
std::string sample_document() {
  std::string text =
      "<?xml version='1.0'?><!--c--><r xmlns='urn:d' xmlns:p='urn:p' a='x&amp;y' p:b='1'>"
      "<p:x>t<![CDATA[c]]><?pi d?></p:x><script>s]]&gt;x</script>";
  // Together with r this makes a chain of 601 elements, and with the long text at its bottom the
  // output runs past 7000 bytes. Shortening either would leave growth steps, and their failures,
  // untested.
  for (int i = 0; i < 600; ++i) text += "<e>";
  text += std::string(3000, 'z');
  for (int i = 0; i < 600; ++i) text += "</e>";
  text += "</r>";
  return text;
}

// Runs `op` with each allocation failing in turn: a run whose allocation
// failed gives `kNull` or the complete text, a run without failure the
// complete text.
void expect_whole_or_nothing(const char *label, const std::function<std::string()> &op) {
  const std::string expected = op();
  // If the undisturbed run already failed, kNull would be the expected text and every later run
  // would pass without proving anything.
  ASSERT_NE(expected, kNull) << label;
  long points = qvtest::run_with_alloc_failures([&](long n) {
    const std::string got = op();
    // A run in which no allocation failed, because n is 0 or the failure never fired, has no
    // reason to fall short and must give the whole text.
    if (n == 0 || !qvtest::alloc_failure_fired()) {
      EXPECT_EQ(got, expected) << label;
    } else {
      // A call may get over a failed allocation and still finish, so the whole text is accepted
      // too. Only the size is printed on a mismatch, as the text is long.
      EXPECT_TRUE(got == kNull || got == expected) << label << " failure " << n << " gave " << got.size() << " bytes";
    }
  });
  // Zero points would mean that no allocation was ever reached and nothing had been tested.
  EXPECT_GT(points, 0) << label;
}

// Holds the parsed sample for all tests. Parsing happens in SetUp, outside the failing runs, so
// the failures hit the output calls alone.
class SerializeAllocFailure : public testing::Test {
 protected:
  void SetUp() override {
    const std::string text = sample_document();
    const QuorvelParseOptions deep = {0, -1, 1000, 0};
    doc_.reset(quorvel_parse_string_ex(text.data(), text.size(), &deep, nullptr));
    ASSERT_NE(doc_, nullptr);
    root_ = quorvel_document_root(doc_.get());
  }
  DocPtr doc_;
  // Borrowed from doc_, which frees it; it must not be used once doc_ is reset.
  QuorvelElement *root_ = nullptr;
};

TEST_F(SerializeAllocFailure, StringResults) {
  QuorvelDocument *doc = doc_.get();
  QuorvelElement *root = root_;
  const QuorvelSerializeOptions indent = {2, 1, "UTF-8"};
  const QuorvelSerializeOptionsExt ext = {1, "\t", 1, 0, 1};
  const char *cdata_names[] = {"script"};
  SerializerSettings xhtml{};
  xhtml.xhtml = 1;
  xhtml.cdata_elements = cdata_names;
  xhtml.cdata_element_count = 1;
  const char *const prefixes[] = {"p", nullptr};
  // One row per entry point, each returning a string that take_string takes over. The lambdas
  // capture the locals above by reference, so the table must not outlive this test. The first
  // XPath row leaves out the first, fourth, seventh and so on of each parent's child nodes, which
  // makes a node set with gaps.
  const struct {
    const char *label;
    std::function<char *()> call;
  } calls[] = {
      {"document", [&] { return quorvel_document_serialize(doc, nullptr); }},
      {"document indented", [&] { return quorvel_document_serialize(doc, &indent); }},
      {"document ext", [&] { return quorvel_document_serialize_ext(doc, &indent, &ext); }},
      {"document ext sized", [&] { return quorvel_document_serialize_ext_sized(doc, &indent, &ext, 20); }},
      {"document html", [&] { return quorvel_document_serialize_html(doc, &indent); }},
      {"document settings", [&] { return quorvel_document_serialize_ex(doc, &indent, &xhtml); }},
      {"serialize_document", [&] { return quorvel_serialize_document(doc); }},
      {"element", [&] { return quorvel_element_serialize(root, &indent); }},
      {"element ext", [&] { return quorvel_element_serialize_ext(root, nullptr, &ext); }},
      {"element ext sized", [&] { return quorvel_element_serialize_ext_sized(root, nullptr, &ext, 8); }},
      {"c14n", [&] { return quorvel_c14n_canonicalize(doc); }},
      {"c14n subtree", [&] { return quorvel_c14n_canonicalize_subtree(root); }},
      {"c14n ex", [&] { return quorvel_c14n_canonicalize_ex(doc, nullptr, 1, prefixes, 1); }},
      {"c14n subtree ex", [&] { return quorvel_c14n_canonicalize_subtree_ex(root, nullptr, 1, prefixes, 0); }},
      {"c14n xpath", [&] { return quorvel_c14n_canonicalize_xpath(doc, "//node()[position() mod 3 != 1] | //@*",
                                                                   nullptr, 0, nullptr, 1); }},
      {"c14n xpath exclusive", [&] { return quorvel_c14n_canonicalize_xpath(doc, "//. | //namespace::*", nullptr, 1,
                                                                             prefixes, 0); }},
  };
  for (const auto &c : calls) expect_whole_or_nothing(c.label, [&] { return take_string(c.call()); });
}

TEST_F(SerializeAllocFailure, IntoLeavesTheDestinationUntouched) {
  for (bool document : {true, false}) {
    expect_whole_or_nothing(document ? "document into" : "element into", [&] {
      // Static keeps 64 KiB off the stack. It also means the text of the previous run is still
      // there, so the fill with '#' must be repeated on each run for the check after a failure to
      // mean anything.
      static char dest[64 * 1024];
      std::memset(dest, '#', sizeof dest);
      // 7 is a marker: after a failure it must still be there, showing that the length was not
      // written either.
      uint64_t length = 7;
      const size_t needed = document ? quorvel_document_serialize_into(doc_.get(), dest, sizeof dest, &length, nullptr)
                                     : quorvel_element_serialize_into(root_, dest, sizeof dest, &length, nullptr);
      if (needed == 0) {
        EXPECT_EQ(dest[0], '#');
        EXPECT_EQ(length, 7u);
        return std::string(kNull);
      }
      // The return value counts the closing NUL and the length does not. That is why 0 can stand
      // for failure: even an empty text would need one byte.
      EXPECT_EQ(needed, length + 1);
      return std::string(dest, length);
    });
  }
}

TEST_F(SerializeAllocFailure, SavingWritesOnlyAWholeText) {
  const std::string path = testing::TempDir() + "quorvel_save_alloc.xml";
  expect_whole_or_nothing("save", [&] {
    // The file is written anew on each run, since an earlier successful save has replaced "old".
    // It is closed before saving so that its content is on disk and no handle is open.
    std::FILE *file = std::fopen(path.c_str(), "wb");
    std::fputs("old", file);
    std::fclose(file);
    const QuorvelStatus status = quorvel_document_save_file(doc_.get(), path.c_str(), nullptr);
    // Read back without the library, whose allocations may be failing.
    std::string content;
    file = std::fopen(path.c_str(), "rb");
    for (int c; (c = std::fgetc(file)) != EOF;) content += static_cast<char>(c);
    std::fclose(file);
    // A failed save must report the memory status and leave the old content whole, so the target
    // cannot be emptied before the full text is ready.
    if (status != QUORVEL_OK) {
      EXPECT_EQ(status, QUORVEL_ERROR_MEMORY);
      EXPECT_EQ(content, "old");
      return std::string(kNull);
    }
    return content;
  });
  std::remove(path.c_str());
}

}  // namespace
