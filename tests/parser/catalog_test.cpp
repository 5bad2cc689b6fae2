// XML catalog lookups: a table of entry kinds on fixed catalogs, then
// generated catalog chains (nextCatalog, delegation, rewrites of every
// kind) resolved both here and by libxml2's catalog resolver, which must
// agree on every query.
#include <gtest/gtest.h>
#include <libxml/catalog.h>
#include <libxml/xmlmemory.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "quorvel.h"
#include "support/scratch_dir.h"

namespace {

// A scratch folder of catalog files, named in XML_CATALOG_FILES while the
// object lives.
class CatalogDir {
 public:
  // Writes a catalog file holding `entries`; its path.
  std::string write(const std::string &name, const std::string &entries, const std::string &root_attributes = "") {
    // The root attributes follow the closing quote of the namespace directly, so a caller has to
    // begin them with a space, as in " prefer='system'".
    return scratch_.write(name, "<?xml version=\"1.0\"?>\n<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\"" +
                                    root_attributes + ">\n" + entries + "</catalog>\n");
  }
  // The list may name several catalogs separated by white space. It replaces the previous value,
  // so a test can switch catalogs while it runs.
  void use(const std::string &list) { env_.set(list); }
  const std::string &dir() const { return scratch_.dir(); }

 private:
  testsupport::ScratchDir scratch_{"quorvel-catalog"};
  // Declared after the folder and therefore destroyed before it, so the variable stops naming the
  // catalogs while their files still exist.
  testsupport::EnvGuard env_{"XML_CATALOG_FILES"};
};

std::string take(char *text) {
  std::string result = text ? text : "<none>";
  quorvel_free_string(text);
  return result;
}

std::string ours_uri(const std::string &uri) { return take(quorvel_catalog_resolve_uri(uri.c_str())); }
// Takes plain pointers because either identifier may be absent, which is passed on as null.
std::string ours_external(const char *pub, const char *sys) { return take(quorvel_catalog_resolve_external(pub, sys)); }

TEST(Catalog, EntryKindsAndTheirPrecedence) {
  CatalogDir d;
  std::string delegated = d.write("delegated.xml",
                                  "<system systemId='http://d.example/a/x.dtd' uri='file:///d/x.dtd'/>\n"
                                  "<uri name='http://d.example/a/s.xsl' uri='file:///d/s.xsl'/>\n"
                                  "<public publicId='-//D//DTD X//EN' uri='file:///d/pub.dtd'/>\n");
  std::string next = d.write("next.xml", "<uri name='http://n.example/only-next' uri='file:///n/found'/>\n");
  std::string main = d.write(
      "main.xml",
      "<uri name='http://e.example/exact.xsl' uri='file:///exact.xsl'/>\n"
      "<rewriteURI uriStartString='http://e.example/' rewritePrefix='file:///short/'/>\n"
      "<rewriteURI uriStartString='http://e.example/long/' rewritePrefix='file:///long/'/>\n"
      "<uriSuffix uriSuffix='/tail.xsl' uri='file:///suffix.xsl'/>\n"
      "<system systemId='http://e.example/s.dtd' uri='file:///s.dtd'/>\n"
      "<rewriteSystem systemIdStartString='http://e.example/dtd/' rewritePrefix='relative/'/>\n"
      "<systemSuffix systemIdSuffix='/end.dtd' uri='file:///end.dtd'/>\n"
      "<public publicId='-//E//DTD Thing//EN' uri='file:///thing.dtd'/>\n"
      "<delegateSystem systemIdStartString='http://d.example/' catalog='delegated.xml'/>\n"
      "<delegateURI uriStartString='http://d.example/' catalog='delegated.xml'/>\n"
      "<delegatePublic publicIdStartString='-//D//' catalog='delegated.xml'/>\n"
      "<group xml:base='file:///grouped/'><uri name='urn:x:in-group' uri='g.xsl'/></group>\n"
      "<nextCatalog catalog='next.xml'/>\n");
  // Has to come before the table, because the lookups run while its rows are being built.
  d.use(main);
  struct Row {
    const char *what;
    std::string got;
    std::string expected;
  } rows[] = {
      {"uri exact beats rewrite", ours_uri("http://e.example/exact.xsl"), "file:///exact.xsl"},
      {"longest rewriteURI", ours_uri("http://e.example/long/a/b.xsl"), "file:///long/a/b.xsl"},
      {"shorter rewriteURI", ours_uri("http://e.example/other/c.xsl"), "file:///short/other/c.xsl"},
      {"uriSuffix", ours_uri("urn:y:tail.xsl/tail.xsl"), "file:///suffix.xsl"},
      {"group xml:base", ours_uri("urn:x:in-group"), "file:///grouped/g.xsl"},
      {"nextCatalog", ours_uri("http://n.example/only-next"), "file:///n/found"},
      {"delegateURI", ours_uri("http://d.example/a/s.xsl"), "file:///d/s.xsl"},
      {"delegateURI without a match stops", ours_uri("http://d.example/none"), "<none>"},
      {"no match", ours_uri("http://nowhere.example/"), "<none>"},
      {"system exact", ours_external(nullptr, "http://e.example/s.dtd"), "file:///s.dtd"},
      {"rewriteSystem against the catalog", ours_external(nullptr, "http://e.example/dtd/v1/a.dtd"),
       d.dir() + "/relative/v1/a.dtd"},
      {"systemSuffix", ours_external(nullptr, "http://z.example/end.dtd"), "file:///end.dtd"},
      {"system beats public", ours_external("-//E//DTD Thing//EN", "http://e.example/s.dtd"), "file:///s.dtd"},
      {"public when the system id has no entry", ours_external("-//E//DTD   Thing//EN", "http://q.example/"),
       "file:///thing.dtd"},
      {"delegateSystem", ours_external(nullptr, "http://d.example/a/x.dtd"), "file:///d/x.dtd"},
      {"delegatePublic", ours_external("-//D//DTD X//EN", nullptr), "file:///d/pub.dtd"},
      {"uri entries do not answer system ids", ours_external(nullptr, "http://e.example/exact.xsl"), "<none>"},
  };
  for (const Row &row : rows) EXPECT_EQ(row.got, row.expected) << row.what;
}

TEST(Catalog, ConfiguredFilesLoopsAndRemoteCatalogs) {
  CatalogDir d;
  // This catalog names itself first and then one at an http address, and it comes first in the
  // list, so a lookup has to get past both to reach the later files.
  std::string loop = d.write("loop.xml", "<nextCatalog catalog='loop.xml'/>\n<nextCatalog catalog='http://x.example/c.xml'/>\n");
  std::string second = d.write("second.xml", "<uri name='urn:a' uri='file:///second'/>\n", " prefer='system'");
  // Under prefer="system" a public entry answers only when no system identifier is given. The two
  // lookups of "-//P//EN" below differ in just that.
  std::string prefer_system = d.write("prefer.xml", "<public publicId='-//P//EN' uri='file:///p.dtd'/>\n", " prefer='system'");
  // Mixes spaces, a tab and a line break as separators and puts some at both ends, none of which
  // may be taken for a file name.
  d.use("  " + loop + " \n /no/such/catalog.xml\t" + second + " " + prefer_system + " ");
  EXPECT_EQ(ours_uri("urn:a"), "file:///second");  // the loop ends, the missing file is passed over
  EXPECT_EQ(ours_external("-//P//EN", "http://s.example/p.dtd"), "<none>");  // prefer="system"
  EXPECT_EQ(ours_external("-//P//EN", nullptr), "file:///p.dtd");
  d.use("");
  EXPECT_EQ(ours_uri("urn:a"), "<none>");  // set but empty: no catalog
  EXPECT_EQ(ours_uri(""), "<none>");
  // Goes around ours_uri, which takes a string and cannot pass null.
  EXPECT_EQ(take(quorvel_catalog_resolve_uri(nullptr)), "<none>");
  EXPECT_EQ(ours_external(nullptr, nullptr), "<none>");
}

// libxml2's answer with the catalog file loaded on its own.
std::string libxml2_resolve(const std::string &catalog, bool uri_mode, const std::string &subject,
                            const char *public_id) {
  xmlCatalogPtr c = xmlLoadACatalog(catalog.c_str());
  if (!c) return "<no catalog>";
  // In URI mode the public identifier is not used. Otherwise an empty subject is passed as null,
  // meaning that there is no system identifier.
  xmlChar *got = uri_mode ? xmlACatalogResolveURI(c, reinterpret_cast<const xmlChar *>(subject.c_str()))
                          : xmlACatalogResolve(c, reinterpret_cast<const xmlChar *>(public_id),
                                               subject.empty() ? nullptr
                                                               : reinterpret_cast<const xmlChar *>(subject.c_str()));
  std::string result = got ? reinterpret_cast<const char *>(got) : "<none>";
  // The answer belongs to the caller and is released with libxml2's own function, after the copy
  // above.
  xmlFree(got);
  xmlFreeCatalog(c);
  return result;
}

TEST(Catalog, GeneratedChainsAgreeWithLibxml2) {
  CatalogDir d;
  // The seed is fixed, so a round that fails comes back on the next run of the same build.
  std::mt19937 rng(60);
  auto pick = [&](std::initializer_list<const char *> options) {
    return std::string(options.begin()[rng() % options.size()]);
  };
  // Two hosts, four folders and three names give just 24 identifiers, so generated entries and
  // queries meet often.
  auto subject = [&](bool uri_mode) {
    return "http://" + pick({"a", "b"}) + ".example/" + pick({"", "x/", "x/y/", "z/"}) + pick({"f.xsl", "g.dtd", "h"}) +
           (uri_mode ? "" : "");
  };
  // The folders are nested, so "x/y/f.xsl" may fit three prefixes at once and the longest must
  // win. A subject under "z/" fits just the one without a folder.
  auto prefix = [&]() { return "http://" + pick({"a", "b"}) + ".example/" + pick({"", "x/", "x/y/"}); };
  auto target = [&]() { return "file:///" + pick({"t1", "t2", "t3"}) + "/"; };
  int disagreements = 0;
  for (int round = 0; round < 40; ++round) {
    const int files = 4;
    std::vector<std::string> paths;
    // The paths are settled before the first file is written, because an entry may name a file
    // that comes later.
    for (int f = 0; f < files; ++f) paths.push_back(d.dir() + "/gen" + std::to_string(round) + "_" + std::to_string(f) + ".xml");
    for (int f = 0; f < files; ++f) {
      std::string entries;
      int count = 2 + static_cast<int>(rng() % 6);
      for (int e = 0; e < count; ++e) {
        // Chains point forward only: libxml2 stops on a loop with an
        // error where this library goes on to its bound.
        std::string other = paths[f + 1 < files ? f + 1 + rng() % (files - 1 - f) : 0];
        // Kinds 7 and 8 point to another catalog, so the last file, which has none after it, draws
        // from the first seven.
        unsigned kinds = f + 1 < files ? 9 : 7;
        unsigned kind = rng() % kinds;
        // Kinds 2 and 5 also need a later catalog, and in the last file they become a plain uri
        // entry. This keeps the chain free of loops. For file 0 of four, the target above is one
        // of files 1 to 3.
        if (f + 1 == files && (kind == 2 || kind == 5)) kind = 0;
        switch (kind) {
          case 0: entries += "<uri name='" + subject(true) + "' uri='" + target() + "u'/>\n"; break;
          case 1: entries += "<rewriteURI uriStartString='" + prefix() + "' rewritePrefix='" + target() + "'/>\n"; break;
          case 2: entries += "<delegateURI uriStartString='" + prefix() + "' catalog='file://" + other + "'/>\n"; break;
          case 3: entries += "<system systemId='" + subject(false) + "' uri='" + target() + "s'/>\n"; break;
          case 4: entries += "<rewriteSystem systemIdStartString='" + prefix() + "' rewritePrefix='" + target() + "'/>\n"; break;
          case 5: entries += "<delegateSystem systemIdStartString='" + prefix() + "' catalog='file://" + other + "'/>\n"; break;
          case 6: entries += "<public publicId='-//" + pick({"A", "B"}) + "//EN' uri='" + target() + "p'/>\n"; break;
          case 7: entries += "<delegatePublic publicIdStartString='-//" + pick({"A", "B"}) + "' catalog='file://" + other + "'/>\n"; break;
          default: entries += "<nextCatalog catalog='file://" + other + "'/>\n"; break;
        }
      }
      d.write("gen" + std::to_string(round) + "_" + std::to_string(f) + ".xml", entries);
    }
    // Named as a file URI here, where the fixed catalogs above are given as plain paths.
    d.use("file://" + paths[0]);
    for (int q = 0; q < 20; ++q) {
      bool uri_mode = rng() % 2 == 0;
      std::string s = subject(uri_mode);
      // "C" occurs in no generated entry, so some public identifiers are sure to miss and the
      // answer rests on the system identifier.
      std::string pub = "-//" + pick({"A", "B", "C"}) + "//EN";
      bool with_public = !uri_mode && rng() % 2 == 0;
      std::string ours = uri_mode ? ours_uri(s) : ours_external(with_public ? pub.c_str() : nullptr, s.c_str());
      std::string theirs = libxml2_resolve(paths[0], uri_mode, s, with_public ? pub.c_str() : nullptr);
      // The counter moves only on a mismatch. The first ten are described in full and the rest are
      // just counted, so one broken rule does not flood the log over 800 queries.
      if (ours != theirs && ++disagreements <= 10)
        ADD_FAILURE() << "round " << round << (uri_mode ? " uri " : " system ") << s
                      << (with_public ? " public " + pub : "") << ": ours " << ours << ", libxml2 " << theirs;
    }
  }
  EXPECT_EQ(disagreements, 0);
}

}  // namespace
