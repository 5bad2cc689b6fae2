// The auction documents the tests and benchmarks read: the generator's
// output is fixed by its size and seed, comes near the size asked for,
// keeps the vocabulary and shape the benchmark schemas describe, and every
// cross reference in it names a record of the document. The generated
// corpus files in the build folder answer every benchmark query.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "auction_writer.h"
#include "quorvel.h"

namespace {

struct DocFree {
  void operator()(QuorvelDocument *d) const { quorvel_document_free(d); }
};
using DocPtr = std::unique_ptr<QuorvelDocument, DocFree>;

DocPtr parse(const std::string &text) { return DocPtr(quorvel_parse_string(text.data(), text.size(), nullptr)); }

double number(QuorvelDocument *doc, const char *expression) {
  QuorvelXPathResult *result = quorvel_xpath_eval(doc, nullptr, expression);
  EXPECT_NE(result, nullptr) << expression << ": " << quorvel_document_last_error(doc);
  double value = result ? quorvel_xpath_result_number(result) : -1;
  quorvel_xpath_result_free(result);
  return value;
}

const char *or_empty(const char *text) { return text ? text : ""; }

uint64_t fnv1a(const std::string &text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) hash = (hash ^ c) * 0x100000001b3ULL;
  return hash;
}

std::string read_file(const std::string &path) {
  std::string data;
  std::FILE *f = std::fopen(path.c_str(), "rb");
  if (!f) return data;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
  std::fclose(f);
  return data;
}

TEST(AuctionDocument, SameSizeAndSeedGiveTheSameBytes) {
  const std::string first = auction::write_sized(60000, auction::kDefaultSeed);
  EXPECT_EQ(first, auction::write_sized(60000, auction::kDefaultSeed));
  EXPECT_NE(first, auction::write_sized(60000, auction::kDefaultSeed + 1));
  // The bytes of one size on every machine: a change of this value is a
  // change of every generated document (and of every benchmark's input).
  EXPECT_EQ(first.size(), 59444u);
  EXPECT_EQ(fnv1a(first), 0x64fa9dd665800e36ULL);
}

TEST(AuctionDocument, SizeComesNearTheTarget) {
  struct Case {
    uint64_t target;
    uint64_t tolerance_percent;
  } cases[] = {{30000, 5}, {100000, 1}, {250000, 1}, {1000000, 1}};
  for (const Case &c : cases) {
    const uint64_t size = auction::write_sized(c.target, auction::kDefaultSeed).size();
    const uint64_t distance = size > c.target ? size - c.target : c.target - size;
    EXPECT_LE(distance * 100, c.target * c.tolerance_percent) << c.target << " gave " << size;
  }
  // Below the smallest full document the texts shrink; a document of
  // every record kind still comes out, and it is well-formed.
  for (uint64_t target : {1ull, 5000ull, 15000ull}) {
    const std::string text = auction::write_sized(target, auction::kDefaultSeed);
    EXPECT_LT(text.size(), 21000u) << target;
    DocPtr doc = parse(text);
    ASSERT_NE(doc, nullptr) << target << ": " << quorvel_last_error();
    EXPECT_EQ(number(doc.get(), "count(/site/regions/*[item])"), 6) << target;
  }
}

TEST(AuctionDocument, SmallestScaleHasEveryRecordKind) {
  const auction::Counts counts = auction::counts_at(1);
  for (uint64_t n : counts.items_per_region) EXPECT_GE(n, 1u);
  EXPECT_GE(counts.people, 1u);
  EXPECT_GE(counts.categories, 1u);
  EXPECT_GE(counts.open_auctions, 1u);
  EXPECT_GE(counts.closed_auctions, 1u);
  uint64_t items = 0;
  for (uint64_t n : counts.items_per_region) items += n;
  EXPECT_EQ(items, counts.items);
  EXPECT_EQ(counts.items, counts.open_auctions + counts.closed_auctions);
}

// The shape the benchmarks validate against, checked by the library's own
// validators (the benchmarks skip a document that fails them).
TEST(AuctionDocument, ValidAgainstTheBenchmarkSchemas) {
  const std::string text = auction::write_sized(150000, auction::kDefaultSeed);
  DocPtr doc = parse(text);
  ASSERT_NE(doc, nullptr) << quorvel_last_error();
  for (const char *grammar : {"xmark.rng", "xmark-data.rng"}) {
    int status = 0;
    QuorvelRng *rng = quorvel_rng_parse_file((std::string(QUORVEL_BENCH_DIR) + "/" + grammar).c_str(), &status);
    ASSERT_NE(rng, nullptr) << grammar << ": " << quorvel_last_error();
    EXPECT_EQ(quorvel_rng_validate(rng, doc.get()), 1) << grammar << ": " << or_empty(quorvel_rng_error(rng));
    quorvel_rng_free(rng);
  }
  for (const char *schema : {"xmark.xsd", "xmark-keys.xsd"}) {
    int status = 0;
    QuorvelXsd *xsd = quorvel_xsd_compile_file((std::string(QUORVEL_BENCH_DIR) + "/" + schema).c_str(), &status);
    ASSERT_NE(xsd, nullptr) << schema << ": " << quorvel_last_error();
    EXPECT_EQ(quorvel_xsd_validate(xsd, doc.get()), 1) << schema << ": " << or_empty(quorvel_xsd_error_at(xsd, 0));
    quorvel_xsd_free(xsd);
  }
}

TEST(AuctionDocument, EveryReferenceNamesARecord) {
  const std::string text = auction::write_sized(150000, auction::kDefaultSeed);
  DocPtr doc = parse(text);
  ASSERT_NE(doc, nullptr) << quorvel_last_error();
  const char *const dangling[] = {
      "count(//itemref[not(@item = /site/regions/*/item/@id)])",
      "count(//@person[not(. = /site/people/person/@id)])",
      "count(//watch[not(@open_auction = /site/open_auctions/open_auction/@id)])",
      "count(//@category[not(. = /site/categories/category/@id)])",
      "count(//edge[not(@from = /site/categories/category/@id and @to = /site/categories/category/@id)])",
      "count(//closed_auction[buyer/@person = seller/@person])",
  };
  for (const char *expression : dangling) EXPECT_EQ(number(doc.get(), expression), 0) << expression;
  // Every item is sold once, in an open or a closed auction.
  EXPECT_EQ(number(doc.get(), "count(//itemref)"), number(doc.get(), "count(//item)"));
  EXPECT_EQ(number(doc.get(), "count(//item[not(@id = //itemref/@item)])"), 0);
  // Each list holds records.
  for (const char *expression : {"count(//person)", "count(//open_auction)", "count(//closed_auction)",
                                 "count(//category)", "count(//edge)", "count(//person[watches/watch])"})
    EXPECT_GT(number(doc.get(), expression), 0) << expression;
}

// The generated corpus in the build folder: present, the generator's
// output at its size, and every query of the benchmarks finds something
// in it.
TEST(AuctionDocument, CorpusAnswersTheBenchmarkQueries) {
  struct Corpus {
    const char *name;
    uint64_t size;
  } files[] = {{"xmark-1mb.xml", 1000000}, {"xmark-12mb.xml", 12000000}};
  for (const Corpus &file : files) {
    SCOPED_TRACE(file.name);
    const std::string text = read_file(std::string(QUORVEL_CORPUS_DIR) + "/" + file.name);
    ASSERT_FALSE(text.empty()) << "missing: " << QUORVEL_CORPUS_DIR << "/" << file.name;
    // The larger one costs seconds to make again under the sanitizers;
    // its size is checked, the smaller one's bytes.
    if (file.size < 2000000) {
      EXPECT_EQ(text, auction::write_sized(file.size, auction::kDefaultSeed));
    }
    EXPECT_LE(text.size() > file.size ? text.size() - file.size : file.size - text.size(), file.size / 100);
    DocPtr doc = parse(text);
    ASSERT_NE(doc, nullptr) << quorvel_last_error();
    const char *const found[] = {
        "count(//item)",
        "count(//person[profile/@income > 50000]/name)",
        "count(//person[profile/@income <= 50000])",
        "count(//keyword/ancestor::listitem)",
        "sum(//closed_auction/price)",
        "count(//bidder)",
        "count(//person[@id='person0']/name)",
        "count(//item[location != 'United States'])",
        "count(//mail/text/emph)",
        "count(//text/bold/keyword | //text/keyword/emph | //text/emph/bold)",
        "count(//listitem/parlist)",
    };
    for (const char *expression : found) EXPECT_GT(number(doc.get(), expression), 0) << expression;
    if (file.size > 2000000) {
      EXPECT_EQ(number(doc.get(), "count(//item[@id='item2001']/name)"), 1);
    }
  }
}

}  // namespace
