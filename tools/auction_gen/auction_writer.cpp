/*
 * Builds a synthetic auction site as one XML string, giving the same bytes for the same counts,
 * text percentage and seed. A scale becomes record counts; a single-use writer then appends the
 * sections in document order to one string, drawing its choices from a generator reseeded at the
 * start of each record. References are drawn below those counts, so they name ids the document
 * holds. Open auctions shuffle the items and closed auctions continue through the same order, so
 * these two sections must keep their sequence. A size in bytes is approached by writing whole
 * documents and correcting the scale or text length.
 */
#include "auction_writer.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "vocabulary.h"

namespace auction {
namespace {

// splitmix64: a small generator whose output is fixed by its definition,
// unlike the standard distributions, which differ between libraries.
class Rng {
 public:
  explicit Rng(uint64_t seed) : state_(seed) {}
  // The state moves on by an odd constant, so it passes through all 2^64 values before repeating;
  // the shifts and multiplications then scatter its bits. Unsigned arithmetic wraps by definition,
  // which the sequence relies on.
  uint64_t next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  // A number in [0, n); n > 0.
  uint64_t below(uint64_t n) { return next() % n; }
  // A number in [low, high].
  uint64_t between(uint64_t low, uint64_t high) { return low + below(high - low + 1); }
  // True with probability percent / 100.
  bool chance(uint64_t percent) { return below(100) < percent; }
  // The list must not be empty, since its size becomes the divisor in below().
  template <typename List>
  std::string_view pick(const List &list) {
    return list[below(list.size())];
  }

 private:
  uint64_t state_;
};

// Used after integer divisions that can round down to zero, where a count or word limit of zero
// would break a later draw.
uint64_t at_least(uint64_t minimum, uint64_t value) { return value < minimum ? minimum : value; }

// The shares of the items among the six regions, in document order.
constexpr std::string_view kRegions[6] = {"africa", "asia", "australia", "europe", "namerica", "samerica"};
constexpr uint64_t kRegionWeights[6] = {550, 2000, 2200, 6000, 10000, 1000};
// Must equal the sum of the six weights above; if a weight changes, this changes with it.
constexpr uint64_t kRegionWeightTotal = 21750;
// Index of "namerica", the region with the largest weight. counts_at gives it the remainder
// instead of a rounded share.
constexpr size_t kLargestRegion = 4;

// Inline markup of running text; each may hold the other two.
enum class Inline { kBold, kEmph, kKeyword };
// Indexed by the numeric value of Inline, so both must keep the same order.
constexpr std::string_view kInlineNames[3] = {"bold", "emph", "keyword"};

// Appends to out_ and never goes back over it, so the order of calls is the order of the markup.
// Text is copied without escaping, so vocabulary entries have to be valid XML character data as
// they stand. The counts are held by reference and must outlive the writer.
class Writer {
 public:
  Writer(const Counts &counts, uint64_t text_percent, uint64_t seed)
      : counts_(counts), text_percent_(text_percent), seed_(seed), rng_(seed) {}

  // Call once per writer: the finished string is moved out, and the position in the item order is
  // not reset. open_auctions() must come before closed_auctions(), because it fills the order from
  // which both take their items.
  std::string document() {
    out_ += "<?xml version=\"1.0\" standalone=\"yes\"?>\n<site>\n";
    regions();
    categories();
    catgraph();
    people();
    open_auctions();
    closed_auctions();
    out_ += "</site>\n";
    return std::move(out_);
  }

 private:
  // Each record draws from a stream of its own, fixed by the seed, its kind
  // and its index, so a document one record larger differs by that record
  // (and the sizes of the documents grow smoothly with their scale).
  enum class Stream : uint64_t { kItem = 1, kCategory, kEdge, kPerson, kOpenAuction, kClosedAuction, kSales };
  // The kind sits in the top byte and the index below it, so records of different kinds get
  // different seeds while indexes stay under 2^56. One generator step then scatters neighbouring
  // seeds. Each record has to call this before its first draw; an extra draw inside a record
  // shifts only the later draws of that record.
  void start_record(Stream stream, uint64_t index) {
    Rng mix(seed_ ^ (static_cast<uint64_t>(stream) << 56) ^ index);
    rng_ = Rng(mix.next());
  }

  void number(uint64_t value) {
    char buffer[24];
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room in 24
    // characters.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }
  // Width is a minimum: 7 at width 2 gives "07", while a longer number is written whole. money()
  // depends on the zeros: 1205 cents become 12 and 05, giving "12.05" and not "12.5".
  void padded(uint64_t value, int width) {
    char buffer[24];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    for (int i = static_cast<int>(result.ptr - buffer); i < width; ++i) out_ += '0';
    out_.append(buffer, result.ptr);
  }
  // An amount of money given in cents, written as a decimal with two places.
  void money(uint64_t cents) {
    number(cents / 100);
    out_ += '.';
    padded(cents % 100, 2);
  }
  void id(std::string_view prefix, uint64_t n) {
    out_ += prefix;
    number(n);
  }
  void open(std::string_view name) {
    out_ += '<';
    out_ += name;
    out_ += '>';
  }
  void close(std::string_view name) {
    out_ += "</";
    out_ += name;
    out_ += ">\n";
  }
  void leaf(std::string_view name, std::string_view value) {
    open(name);
    out_ += value;
    close(name);
  }
  void leaf_number(std::string_view name, uint64_t value) {
    open(name);
    number(value);
    close(name);
  }
  void leaf_money(std::string_view name, uint64_t cents) {
    open(name);
    money(cents);
    close(name);
  }
  // <name attribute="prefixN"/>
  void reference(std::string_view name, std::string_view attribute, std::string_view prefix, uint64_t n) {
    out_ += '<';
    out_ += name;
    out_ += ' ';
    out_ += attribute;
    out_ += "=\"";
    id(prefix, n);
    out_ += "\"/>\n";
  }
  // Leaves a space after each word, the last included, so whatever follows needs no separator of
  // its own.
  void words(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      out_ += rng_.pick(kWords);
      out_ += ' ';
    }
  }
  // A day as MM/DD/YYYY.
  void day(std::string_view name, uint64_t first_year, uint64_t last_year) {
    open(name);
    padded(rng_.between(1, 12), 2);
    out_ += '/';
    // Stopping at 28 makes the day valid in every month, with no need to look at the month or a
    // leap year.
    padded(rng_.between(1, 28), 2);
    out_ += '/';
    number(rng_.between(first_year, last_year));
    close(name);
  }
  void date() { day("date", 1998, 2001); }
  // <name> holding `count` records written by `record(i)`.
  template <typename Record>
  void records(std::string_view name, uint64_t count, Record record) {
    // The callback gets an index from 0 to count - 1 and writes its own tags; a count of zero
    // leaves an element holding just a line break.
    open(name);
    out_ += '\n';
    for (uint64_t i = 0; i < count; ++i) record(i);
    close(name);
  }
  void person_name() {
    out_ += rng_.pick(kFirstNames);
    out_ += ' ';
    out_ += rng_.pick(kLastNames);
  }
  void mail_address(std::string_view last_name) {
    out_ += "mailto:";
    out_ += last_name;
    out_ += '@';
    out_ += rng_.pick(kDomains);
  }
  // A list of distinct phrases joined by ", ".
  template <typename List>
  void phrases(const List &list) {
    // Each bit of the number selects one entry. Starting at 1 rules out the empty choice: with
    // four entries the range is 1 to 15, and 5 (binary 0101) selects the first and third. The list
    // must be non-empty and have fewer than 64 entries for the shift to be valid.
    uint64_t chosen = rng_.between(1, (uint64_t{1} << list.size()) - 1);
    bool first = true;
    for (size_t i = 0; i < list.size(); ++i) {
      if (!(chosen & (uint64_t{1} << i))) continue;
      if (!first) out_ += ", ";
      out_ += list[i];
      first = false;
    }
  }

  // A run of inline markup holding `count` words, with one more run of
  // another kind inside it while `depth` allows.
  void inline_run(Inline kind, uint64_t count, int depth) {
    std::string_view name = kInlineNames[static_cast<int>(kind)];
    out_ += '<';
    out_ += name;
    out_ += "> ";
    if (depth > 0 && count > 2 && rng_.chance(20)) {
      // The split keeps the total at `count`. With count 6, `before` is 0 to 4; if it is 2, two
      // words come first, the inner run holds 3 and one word closes the outer run. A count above 2
      // thus leaves at least one word for the inner run.
      uint64_t before = rng_.below(count - 1);
      words(before);
      // Adding 1 or 2 modulo 3 reaches each of the other two kinds and never the same one: from
      // keyword (2) it gives 0, bold, or 1, emph.
      Inline inner = static_cast<Inline>((static_cast<int>(kind) + 1 + static_cast<int>(rng_.below(2))) % 3);
      inline_run(inner, count - before - 1, depth - 1);
      words(1);
    } else {
      words(count);
    }
    out_ += "</";
    out_ += name;
    out_ += "> ";
  }
  // <text> with running words and inline markup every so often.
  void text(uint64_t min_words, uint64_t max_words) {
    out_ += "<text>\n";
    // Scales both limits while keeping 1 <= min <= max, as between() needs. At 1 percent, limits
    // of 20 and 240 become 0 and 2, and the lower one is raised to 1.
    min_words = at_least(1, min_words * text_percent_ / 100);
    max_words = at_least(min_words, max_words * text_percent_ / 100);
    uint64_t remaining = rng_.between(min_words, max_words);
    while (remaining > 0) {
      uint64_t plain = rng_.between(3, 30);
      // The last stretch is cut to what is left, so exactly the drawn number of words is written.
      // From 40: 25 plain leaves 15, 6 marked leaves 9, and a plain draw of 12 writes those 9 and
      // stops.
      if (plain >= remaining) {
        words(remaining);
        break;
      }
      words(plain);
      remaining -= plain;
      uint64_t marked = rng_.between(1, 8);
      if (marked > remaining) marked = remaining;
      inline_run(static_cast<Inline>(rng_.below(3)), marked, 1);
      remaining -= marked;
    }
    out_ += "\n</text>\n";
  }
  // A list of items, each a paragraph of text or (above the deepest
  // level) a nested list.
  void parlist(int depth) {
    out_ += "<parlist>\n";
    uint64_t items = rng_.between(1, 4);
    for (uint64_t i = 0; i < items; ++i) {
      out_ += "<listitem>\n";
      // Depth falls by one at each nesting, which bounds the recursion; description() starts at 1,
      // so lists go at most two levels deep.
      if (depth > 0 && rng_.chance(15)) {
        parlist(depth - 1);
      } else {
        text(10, 120);
      }
      out_ += "</listitem>\n";
    }
    out_ += "</parlist>\n";
  }
  void description() {
    out_ += "<description>\n";
    if (rng_.chance(40)) {
      parlist(1);
    } else {
      text(20, 240);
    }
    out_ += "</description>\n";
  }
  void annotation() {
    out_ += "<annotation>\n";
    // The author is drawn from all people, so it can be the seller of the same auction.
    reference("author", "person", "person", rng_.below(counts_.people));
    description();
    leaf_number("happiness", rng_.between(1, 10));
    out_ += "</annotation>\n";
  }
  void quantity() { leaf_number("quantity", rng_.chance(85) ? 1 : rng_.between(2, 5)); }

  void item(uint64_t n) {
    start_record(Stream::kItem, n);
    out_ += "<item";
    if (rng_.chance(10)) out_ += " featured=\"yes\"";
    out_ += " id=\"";
    id("item", n);
    out_ += "\">\n";
    leaf("location", rng_.chance(70) ? std::string_view("United States") : rng_.pick(kCountries));
    quantity();
    open("name");
    words(rng_.between(1, 3));
    close("name");
    open("payment");
    phrases(kPayments);
    close("payment");
    description();
    open("shipping");
    phrases(kShipping);
    close("shipping");
    uint64_t categories = rng_.between(1, 6);
    // Categories are drawn independently, so an item can name the same one more than once.
    for (uint64_t i = 0; i < categories; ++i) reference("incategory", "category", "category", rng_.below(counts_.categories));
    out_ += "<mailbox>\n";
    uint64_t mails = rng_.chance(45) ? 0 : rng_.between(1, 3);
    for (uint64_t i = 0; i < mails; ++i) {
      out_ += "<mail>\n";
      for (std::string_view party : {"from", "to"}) {
        open(party);
        std::string_view first = rng_.pick(kFirstNames), last = rng_.pick(kLastNames);
        out_ += first;
        out_ += ' ';
        out_ += last;
        out_ += ' ';
        mail_address(last);
        close(party);
      }
      date();
      text(20, 160);
      out_ += "</mail>\n";
    }
    out_ += "</mailbox>\n</item>\n";
  }

  void regions() {
    out_ += "<regions>\n";
    // Runs on across the regions instead of restarting, which keeps item ids unique. The region
    // counts add up to counts_.items, so the ids cover 0 to items - 1, the same range the auctions
    // refer to.
    uint64_t next_item = 0;
    for (size_t r = 0; r < 6; ++r) {
      records(kRegions[r], counts_.items_per_region[r], [&](uint64_t) { item(next_item++); });
    }
    out_ += "</regions>\n";
  }

  void categories() {
    records("categories", counts_.categories, [this](uint64_t c) {
      start_record(Stream::kCategory, c);
      out_ += "<category id=\"";
      id("category", c);
      out_ += "\">\n";
      open("name");
      words(rng_.between(1, 3));
      close("name");
      description();
      out_ += "</category>\n";
    });
  }

  void catgraph() {
    records("catgraph", counts_.edges, [this](uint64_t e) {
      start_record(Stream::kEdge, e);
      out_ += "<edge from=\"";
      // Both ends are drawn independently, so an edge can join a category to itself or repeat
      // another edge.
      id("category", rng_.below(counts_.categories));
      out_ += "\" to=\"";
      id("category", rng_.below(counts_.categories));
      out_ += "\"/>\n";
    });
  }

  void profile() {
    // Incomes gather around 45,000 (the sum of three even draws).
    uint64_t income = 500000 + rng_.below(3000000) + rng_.below(3000000) + rng_.below(3000000);
    out_ += "<profile income=\"";
    money(income);
    out_ += "\">\n";
    uint64_t interests = rng_.chance(30) ? 0 : rng_.between(1, 6);
    for (uint64_t i = 0; i < interests; ++i) reference("interest", "category", "category", rng_.below(counts_.categories));
    if (rng_.chance(55)) leaf("education", rng_.pick(kEducation));
    if (rng_.chance(50)) leaf("gender", rng_.chance(50) ? "male" : "female");
    leaf("business", rng_.chance(50) ? "Yes" : "No");
    if (rng_.chance(55)) leaf_number("age", rng_.between(18, 70));
    out_ += "</profile>\n";
  }

  void person(uint64_t n) {
    start_record(Stream::kPerson, n);
    out_ += "<person id=\"";
    id("person", n);
    out_ += "\">\n";
    // Kept in variables because the last name is used again in the mail address and the home page.
    std::string_view first = rng_.pick(kFirstNames), last = rng_.pick(kLastNames);
    open("name");
    out_ += first;
    out_ += ' ';
    out_ += last;
    close("name");
    open("emailaddress");
    mail_address(last);
    close("emailaddress");
    if (rng_.chance(50)) {
      open("phone");
      out_ += '+';
      number(rng_.between(1, 99));
      out_ += " (";
      number(rng_.between(100, 999));
      out_ += ") ";
      number(rng_.between(1000000, 99999999));
      close("phone");
    }
    if (rng_.chance(50)) {
      out_ += "<address>\n";
      open("street");
      number(rng_.between(1, 99));
      out_ += ' ';
      out_ += rng_.pick(kStreets);
      close("street");
      leaf("city", rng_.pick(kCities));
      leaf("country", rng_.chance(60) ? std::string_view("United States") : rng_.pick(kCountries));
      if (rng_.chance(55)) leaf("province", rng_.pick(kProvinces));
      leaf_number("zipcode", rng_.between(1, 99999));
      out_ += "</address>\n";
    }
    if (rng_.chance(45)) {
      open("homepage");
      out_ += "http://www.";
      out_ += rng_.pick(kDomains);
      out_ += "/~";
      out_ += last;
      close("homepage");
    }
    if (rng_.chance(55)) {
      open("creditcard");
      for (int group = 0; group < 4; ++group) {
        if (group > 0) out_ += ' ';
        padded(rng_.below(10000), 4);
      }
      close("creditcard");
    }
    if (rng_.chance(55)) profile();
    if (rng_.chance(45)) {
      out_ += "<watches>\n";
      // Zero is a possible draw, so the element can be present but empty.
      uint64_t watches = rng_.between(0, 8);
      for (uint64_t w = 0; w < watches; ++w)
        reference("watch", "open_auction", "open_auction", rng_.below(counts_.open_auctions));
      out_ += "</watches>\n";
    }
    out_ += "</person>\n";
  }

  void people() {
    records("people", counts_.people, [this](uint64_t p) { person(p); });
  }

  // Each item is sold in exactly one auction, open or closed (there are as
  // many auctions as items), in an order shuffled once.
  void shuffle_items() {
    // Reseeding gives the shuffle its own stream. Each step swaps the last unsettled place with
    // one at or before it, so the result stays a permutation and no item is lost or doubled.
    start_record(Stream::kSales, 0);
    item_order_.resize(counts_.items);
    for (uint64_t i = 0; i < counts_.items; ++i) item_order_[i] = i;
    for (uint64_t i = counts_.items; i > 1; --i) std::swap(item_order_[i - 1], item_order_[rng_.below(i)]);
  }
  // The position is shared by open and closed auctions. With 3 of each there are 6 items: open
  // ones take places 0 to 2, closed ones 3 to 5, and each item is used once.
  uint64_t next_itemref() { return item_order_[next_sold_++ % counts_.items]; }

  // A seller and someone else (when there is anyone else).
  uint64_t other_person(uint64_t than) {
    if (counts_.people < 2) return than;
    // The offset runs from 1 to people - 1, so the sum never comes back to `than`. With 5 people
    // and than = 3, it reaches 4, 0, 1 or 2.
    return (than + 1 + rng_.below(counts_.people - 1)) % counts_.people;
  }

  void open_auction(uint64_t n) {
    start_record(Stream::kOpenAuction, n);
    out_ += "<open_auction id=\"";
    id("open_auction", n);
    out_ += "\">\n";
    uint64_t initial = rng_.between(100, 30000);
    leaf_money("initial", initial);
    // The reserve lies 10 to 100 percent above the initial price: 10000 cents with a draw of 50
    // gives 15000, written as 150.00.
    if (rng_.chance(50)) leaf_money("reserve", initial + initial * rng_.between(10, 100) / 100);
    // Drawn before the bidders, though written after them, so that other_person can keep the
    // seller from bidding on their own auction.
    uint64_t seller = rng_.below(counts_.people);
    uint64_t current = initial;
    uint64_t bidders = rng_.chance(20) ? 0 : rng_.between(1, 11);
    for (uint64_t b = 0; b < bidders; ++b) {
      out_ += "<bidder>\n";
      date();
      open("time");
      padded(rng_.below(24), 2);
      out_ += ':';
      padded(rng_.below(60), 2);
      out_ += ':';
      padded(rng_.below(60), 2);
      close("time");
      reference("personref", "person", "person", other_person(seller));
      uint64_t increase = 150 * rng_.between(1, 20);
      leaf_money("increase", increase);
      // Keeps `current` equal to the initial price plus all increases: 1000 with bids of 300 and
      // 450 ends at 1750 cents. Without bidders it stays at the initial price.
      current += increase;
      out_ += "</bidder>\n";
    }
    leaf_money("current", current);
    if (rng_.chance(40)) leaf("privacy", rng_.chance(50) ? "Yes" : "No");
    reference("itemref", "item", "item", next_itemref());
    reference("seller", "person", "person", seller);
    annotation();
    quantity();
    leaf("type", rng_.pick(kAuctionTypes));
    out_ += "<interval>\n";
    day("start", 1998, 2000);
    // The start year is at most 2000, so the end always falls after the start.
    day("end", 2001, 2001);
    out_ += "</interval>\n</open_auction>\n";
  }

  void open_auctions() {
    // Must precede the first next_itemref(), which would otherwise index an empty vector. The
    // draws here do not affect the auctions, as each of those reseeds.
    shuffle_items();
    records("open_auctions", counts_.open_auctions, [this](uint64_t a) { open_auction(a); });
  }

  void closed_auction(uint64_t n) {
    start_record(Stream::kClosedAuction, n);
    out_ += "<closed_auction>\n";
    uint64_t seller = rng_.below(counts_.people);
    reference("seller", "person", "person", seller);
    reference("buyer", "person", "person", other_person(seller));
    reference("itemref", "item", "item", next_itemref());
    leaf_money("price", rng_.between(100, 60000));
    date();
    quantity();
    leaf("type", rng_.pick(kAuctionTypes));
    annotation();
    out_ += "</closed_auction>\n";
  }

  void closed_auctions() {
    records("closed_auctions", counts_.closed_auctions, [this](uint64_t a) { closed_auction(a); });
  }

  const Counts &counts_;
  uint64_t text_percent_;
  uint64_t seed_;
  Rng rng_;
  std::string out_;
  std::vector<uint64_t> item_order_;
  uint64_t next_sold_ = 0;
};

}  // namespace

// The minimums keep every count used as a bound for a draw above zero. At scale 1 there are 3 open
// and 3 closed auctions, so 6 items, one for each region. Multiplying before dividing keeps small
// scales from vanishing, but 25500 * scale must fit in 64 bits.
Counts counts_at(uint64_t scale) {
  Counts counts{};
  // Per million units of scale, as in a large auction site: 12,000 open
  // and 9,750 closed auctions (one per item), 25,500 people, 1,000
  // categories and as many edges between them.
  counts.open_auctions = at_least(3, 12000 * scale / 1000000);
  counts.closed_auctions = at_least(3, 9750 * scale / 1000000);
  counts.items = counts.open_auctions + counts.closed_auctions;
  counts.people = at_least(1, 25500 * scale / 1000000);
  counts.categories = at_least(1, 1000 * scale / 1000000);
  counts.edges = counts.categories;
  uint64_t others = 0;
  for (size_t r = 0; r < 6; ++r) {
    if (r == kLargestRegion) continue;
    // At a scale of one million there are 21750 items, the weight total, so each share equals its
    // weight. Shares round down, or up to 1 when they would be zero.
    counts.items_per_region[r] = at_least(1, counts.items * kRegionWeights[r] / kRegionWeightTotal);
    others += counts.items_per_region[r];
  }
  // The largest region takes what rounding left; it holds nearly half the
  // items, so at least one remains for it.
  counts.items_per_region[kLargestRegion] = counts.items - others;
  return counts;
}

// The counts live here for the whole call, as the writer only refers to them.
std::string write_document(uint64_t scale, uint64_t text_percent, uint64_t seed) {
  const Counts counts = counts_at(scale);
  return Writer(counts, text_percent, seed).document();
}

// Returns the nearest document found, not one of exactly the wanted size. A target of 0 still
// yields a complete document, with the shortest texts.
std::string write_sized(uint64_t target_bytes, uint64_t seed) {
  // The size grows nearly in proportion to the scale (and, at the smallest
  // scale, to the length of the texts): start from an estimate and correct
  // it by the ratio of wanted to written bytes.
  const uint64_t smallest = write_document(1, 100, seed).size();
  // Below the size of the scale 1 document, fewer records are not possible, so `knob` becomes the
  // text percentage; otherwise it is the scale, with texts at 100 percent.
  const bool shorten_texts = target_bytes < smallest;
  constexpr uint64_t kBytesPerUnit = 106;
  uint64_t knob = shorten_texts ? at_least(1, 100 * target_bytes / smallest) : at_least(1, target_bytes / kBytesPerUnit);
  std::string best;
  uint64_t best_distance = UINT64_MAX;
  // The limit ends the search when the corrections swing between neighbouring values; `best` keeps
  // the closest try, since a later one can be further off.
  for (int attempt = 0; attempt < 6; ++attempt) {
    std::string text = shorten_texts ? write_document(1, knob, seed) : write_document(knob, 100, seed);
    uint64_t size = text.size();
    uint64_t distance = size > target_bytes ? size - target_bytes : target_bytes - size;
    if (distance < best_distance) {
      best_distance = distance;
      best = std::move(text);
    }
    // Close enough means within 0.05 percent: 500 bytes for a target of 1,000,000.
    if (distance <= target_bytes / 2000) break;
    // If scale 9433 gave 1,100,000 bytes for a target of 1,000,000, the next scale is 8575. The
    // product is taken in 128 bits because it can exceed 64 for targets of many gigabytes.
    uint64_t next = at_least(1, static_cast<uint64_t>(static_cast<unsigned __int128>(knob) * target_bytes / size));
    if (shorten_texts && next > 100) next = 100;
    // The same knob would write the same document again, so nothing more can be gained.
    if (next == knob) break;
    knob = next;
  }
  return best;
}

}  // namespace auction
