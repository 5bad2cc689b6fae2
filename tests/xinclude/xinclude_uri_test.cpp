// Resolving references against bases, the remote-scheme test and catalog
// scanning.
#include <string>

#include "parser/dtd/xinclude.h"
#include "xinclude/xinclude_fixture.h"

namespace {

// Each row joins the base's directory to the reference, then folds dot segments: "dir/sub/" plus
// "../b.xml" loses "sub/" and gives "dir/b.xml". Slashes in the base's query or fragment do not
// count, so "d/a.xml?q=1/2#f/g" has the directory "d/".
TEST(XIncludeUri, MergeResolvesReferences) {
  struct Case {
    // With a null base the reference comes back verbatim, so "x/./y.xml" keeps its dot segment.
    const char *base;
    const char *reference;
    const char *result;
  } cases[] = {
      {"dir/sub/a.xml", "../b.xml", "dir/b.xml"},
      {"a.xml", "./c.xml", "c.xml"},
      {"dir/a.xml", "/x.xml", "/x.xml"},
      {"dir/a.xml", "file:x.xml", "file:x.xml"},
      {nullptr, "x/./y.xml", "x/./y.xml"},
      {"", "y.xml", "y.xml"},
      {"dir/a.xml", "", "dir/a.xml"},
      {"d/a.xml?q=1/2#f/g", "b.xml", "d/b.xml"},
      {"/a.xml", "b.xml", "/b.xml"},
      {"/d/a.xml", "../../b.xml", "/b.xml"},
      {"d//e/./a.xml", "f/", "d/e/f/"},
      // a leading ".." of a relative path still names the parent directory
      {"a.xml", "../b.xml", "../b.xml"},
      {"d/a.xml", "../../b.xml", "../b.xml"},
      // scheme and authority are kept as they are
      {"http://h/a/b/doc.xml", "../c.xml", "http://h/a/c.xml"},
      {"http://h", "c.xml", "http://h/c.xml"},
  };
  for (const Case &c : cases) {
    char out[kXIncludeUriSize];
    EXPECT_TRUE(xinclude_merge_uri(c.base, c.reference, out)) << c.reference;
    EXPECT_STREQ(out, c.result) << (c.base ? c.base : "(null)") << " + " << c.reference;
  }
  char out[kXIncludeUriSize];
  // As many characters as the buffer has bytes, so the terminating NUL no longer fits.
  std::string long_reference(kXIncludeUriSize, 'x');
  EXPECT_FALSE(xinclude_merge_uri("d/a.xml", long_reference.c_str(), out));
  // The buffer starts uninitialised, so the failing call itself must have stored the empty string.
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(xinclude_merge_uri(nullptr, long_reference.c_str(), out));
}

TEST(XIncludeUri, SchemesAndRemoteTargets) {
  EXPECT_TRUE(xinclude_has_scheme("a:b"));
  // A scheme needs a character before the colon, and a "/" or "#" ahead of it makes the colon
  // ordinary text.
  EXPECT_FALSE(xinclude_has_scheme(":b"));
  EXPECT_FALSE(xinclude_has_scheme("d/a:b"));
  EXPECT_FALSE(xinclude_has_scheme("a#b:c"));
  for (const char *uri : {"http://x", "https://x", "ftp://x", "ftps://x"}) EXPECT_TRUE(xinclude_is_remote(uri)) << uri;
  // The prefix must be lower case, complete with both slashes, and at the very start.
  for (const char *uri : {"HTTP://x", "http:/x", "file:///x", "gopher://x", "d/http://x", "x.xml"})
    EXPECT_FALSE(xinclude_is_remote(uri)) << uri;
  char out[kXIncludeUriSize];
  xinclude_directory_of("d/e/a.xml", out);
  EXPECT_STREQ(out, "d/e/");
  xinclude_directory_of("a.xml", out);
  EXPECT_STREQ(out, "");
}

TEST(XIncludeCatalog, FirstMatchingUriEntryWins) {
  // Four entries come before the match: another element name, another key, a missing name or uri,
  // and a space before "=".
  const char *catalog =
      "<catalog><uriSuffix name='t' uri='suffix'/><uri name=\"other\" uri=\"o\"/>"
      "<uri uri='no-name'/><uri name='t'/><uri name ='t' uri='spaced-name'/>"
      "< uri\tname='t' uri=\t\"first\"/><uri name='t' uri='second'/></catalog>";
  char out[kXIncludeUriSize];
  EXPECT_TRUE(xinclude_catalog_scan(catalog, "t", out));
  EXPECT_STREQ(out, "first");
  EXPECT_TRUE(xinclude_catalog_scan(catalog, "other", out));
  EXPECT_STREQ(out, "o");
  EXPECT_FALSE(xinclude_catalog_scan(catalog, "T", out));
  // The previous scan left "o" here, so a miss must clear the buffer.
  EXPECT_STREQ(out, "");
  EXPECT_FALSE(xinclude_catalog_scan("<uri name='t' uri='unclosed", "t", out));
  EXPECT_FALSE(xinclude_catalog_lookup("/nonexistent/catalog.xml", "t", out));
}

}  // namespace
