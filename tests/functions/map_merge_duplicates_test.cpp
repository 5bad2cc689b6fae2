// map:merge over generated maps under every duplicates option. The maps
// reuse a small pool of keys written in several spellings (1, 1.0, 1e0,
// xs:float(1), xs:short(1); 'k1', xs:untypedAtomic('k1'), xs:token('k1')),
// so that keys repeat across maps as the same key by op:same-key, and their
// values are strings, sequences, nested maps, arrays and derived-type
// numbers. The expected map is worked out here from the generated table:
// one entry per key class, holding the first value (use-first), the last
// (use-last), one of them (use-any), all values' items in order (combine),
// or FOJS0003 (reject) when a class repeats.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "item_listing.h"

namespace {

using qvtest::EvalDoc;

constexpr const char *kNumberSpellings[] = {"%", "%.0", "%e0", "xs:float(%)", "xs:short(%)"};
constexpr const char *kStringSpellings[] = {"'k%'", "xs:untypedAtomic('k%')", "xs:token('k%')"};

// Concatenation by appending (g++ 12 misreads `"literal" + std::string`).
template <typename... Parts>
std::string cat(const Parts &...parts) {
  std::string out;
  (out.append(parts), ...);
  return out;
}

std::string fill(const char *pattern, int n) {
  std::string out;
  for (const char *p = pattern; *p; ++p) if (*p == '%') out += std::to_string(n);
    else out += *p;
  return out;
}

struct Value {
  std::string expr;
  std::vector<std::string> items;  // as the listing below writes them
};

Value make_value(int id, int kind) {
  const std::string v = cat("v", std::to_string(id));
  const std::string w = cat("w", std::to_string(id));
  switch (kind) {
    case 0: return {cat("'", v, "'"), {v}};
    case 1: return {cat("('", v, "', '", w, "')"), {v, w}};
    case 2: return {cat("map{'v': '", v, "', 1: map{'x': 'y'}}"), {cat("m", v)}};
    case 3: return {cat("['", v, "', [1, 2]]"), {cat("a", v)}};
    case 4: return {cat("xs:byte(", std::to_string(id % 100), ")"), {std::to_string(id % 100)}};
    default: return {"()", {}};
  }
}

struct Entry {
  std::string key_class;  // "n3" or "sk3"
  Value value;
};

struct Generated {
  std::string maps_expr;
  std::vector<Entry> entries;  // in merge order
};

Generated generate(std::mt19937 &rng, int maps, int max_entries, int classes) {
  Generated g;
  int id = 0;
  for (int m = 0; m < maps; ++m) {
    const int n = static_cast<int>(rng() % (max_entries + 1));
    std::vector<std::string> seen;
    std::vector<std::pair<std::string, std::string>> written;  // key and value expressions
    for (int e = 0; e < n; ++e) {
      const int c = static_cast<int>(rng() % classes);
      const bool number = rng() % 2 == 0;
      const std::string key_class = cat(number ? "n" : "sk", std::to_string(c));
      if (std::find(seen.begin(), seen.end(), key_class) != seen.end()) continue;
      seen.push_back(key_class);
      const char *spelling = number ? kNumberSpellings[rng() % 5] : kStringSpellings[rng() % 3];
      Value value = make_value(++id, static_cast<int>(rng() % 6));
      written.emplace_back(fill(spelling, c), value.expr);
      g.entries.push_back({key_class, value});
    }
    std::string map;
    if (written.size() == 1 && rng() % 2 == 0) {  // single entries also come from map:entry
      map = cat("map:entry(", written[0].first, ", ", written[0].second, ")");
    } else {
      for (const auto &[key, value] : written) map += cat(map.empty() ? "" : ", ", key, ": ", value);
      map = cat("map{", map, "}");
    }
    g.maps_expr += cat(m ? ", " : "", map);
  }
  return g;
}

std::string listing_query(const std::string &maps, const char *option) {
  return cat("let $m := map:merge((", maps, "), map{'duplicates': '", option,
             "'}) return string-join(for $k in map:keys($m) return "
         "(if ($k instance of xs:numeric) then 'n' || string(number($k)) else 's' || string($k)) || '=' || "
         "string-join(for $x in $m($k) return if ($x instance of map(*)) then 'm' || $x?v "
         "else if ($x instance of array(*)) then 'a' || $x(1) else string($x), '+'), ';')");
}

std::vector<std::string> split(const std::string &text, char sep) {
  std::vector<std::string> out;
  if (text.empty()) return out;
  size_t start = 0;
  for (size_t at = text.find(sep); at != std::string::npos; at = text.find(sep, start = at + 1))
    out.push_back(text.substr(start, at - start));
  out.push_back(text.substr(start));
  return out;
}

std::string joined(const std::vector<std::string> &items) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) out += cat(i ? "+" : "", items[i]);
  return out;
}

// Checks one generated table under every option.
void check_table(EvalDoc &d, const Generated &g) {
  std::vector<std::string> order;
  std::vector<std::vector<const Value *>> values;
  for (const Entry &e : g.entries) {
    auto at = std::find(order.begin(), order.end(), e.key_class);
    if (at == order.end()) {
      order.push_back(e.key_class);
      values.emplace_back();
      at = order.end() - 1;
    }
    values[static_cast<size_t>(at - order.begin())].push_back(&e.value);
  }
  const bool repeated = order.size() != g.entries.size();
  for (const char *option : {"use-first", "use-last", "use-any", "combine", "reject"}) {
    const std::string query = listing_query(g.maps_expr, option);
    if (std::string(option) == "reject" && repeated) {
      EXPECT_NE(d.failure(query.c_str()).find("FOJS0003"), std::string::npos) << query;
      continue;
    }
    std::vector<std::string> got = split(d.str(query.c_str()), ';');
    ASSERT_EQ(got.size(), order.size()) << query;
    std::sort(got.begin(), got.end());
    std::vector<std::string> expected;
    for (size_t k = 0; k < order.size(); ++k) {
      const std::string prefix = cat(order[k], "=");
      const auto &vs = values[k];
      if (std::string(option) == "use-any") {
        // Any one of the key's values.
        auto found = std::find_if(got.begin(), got.end(), [&](const std::string &line) {
          return line.rfind(prefix, 0) == 0 && std::any_of(vs.begin(), vs.end(), [&](const Value *v) {
                   return line == cat(prefix, joined(v->items));
                 });
        });
        EXPECT_NE(found, got.end()) << order[k] << " in " << query;
        continue;
      }
      std::vector<std::string> items;
      if (std::string(option) == "use-last") items = vs.back()->items;
      else if (std::string(option) == "combine")
        for (const Value *v : vs) items.insert(items.end(), v->items.begin(), v->items.end());
      else items = vs.front()->items;
      expected.push_back(cat(prefix, joined(items)));
    }
    if (std::string(option) == "use-any") continue;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << query;
  }
}

TEST(MapMergeDuplicates, GeneratedTablesUnderEveryOption) {
  EvalDoc d("<r/>");
  std::mt19937 rng(87);
  for (int round = 0; round < 120; ++round)
    check_table(d, generate(rng, 1 + round % 7, 1 + round % 5, 2 + round % 9));
  // Larger tables: hundreds of maps over many keys.
  for (int round = 0; round < 4; ++round) check_table(d, generate(rng, 300, 3, 150 + 100 * round));
}

// Merging the same maps in the other order swaps first and last.
TEST(MapMergeDuplicates, OrderDecidesFirstAndLast) {
  EvalDoc d("<r/>");
  const qvtest::ItemCase cases[] = {
      {"map:merge((map{1: 'a', 'k': 'x'}, map{1.0: 'b'}, map{1e0: 'c', 'k': 'y'}))(1)", "a"},
      {"map:merge((map{1: 'a', 'k': 'x'}, map{1.0: 'b'}, map{1e0: 'c', 'k': 'y'}), "
       "map{'duplicates': 'use-last'})?k", "y"},
      {"string-join(map:merge((map{1: 'a'}, map{1.0: 'b'}, map{1e0: 'c'}), map{'duplicates': 'combine'})(1), '')",
       "abc"},
      {"string-join(map:merge((map{1e0: 'c'}, map{1.0: 'b'}, map{1: 'a'}), map{'duplicates': 'combine'})(1), '')",
       "cba"},
      {"map:size(map:merge((map{}, map{}, map{'a': ()})))", "1"},
      {"count(map:merge((map{'a': ()}, map{'a': 1}), map{'duplicates': 'use-first'})('a'))", "0"},
      // Values holding maps come back whole, keys and nested escapes alike.
      {"map:merge((map{'a': map{'b': map{'c': 'd'}}}, map{'a': 1}))?a?b?c", "d"},
      {"map:merge((map{'a': 1}, map{'a': map{'b': [1, map{'c': 'd'}]}}), map{'duplicates': 'use-last'})?a?b(2)?c",
       "d"},
      // Derived types of values survive the merge.
      {"map:merge((map{xs:byte(3): xs:short(4)}, map{3: 5}))(3) instance of xs:short", "true"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// A chain of map:put calls gives the map a use-last merge of the same
// entries gives, whatever spelling each key comes in; the entry written
// last holds the key it was put with.
TEST(MapMergeDuplicates, PutChainsAgreeWithUseLast) {
  EvalDoc d("<r/>");
  const qvtest::ItemCase cases[] = {
      {"let $k := function($i) { if ($i mod 3 = 0) then $i mod 97 else if ($i mod 3 = 1) then xs:double($i mod 97) "
       "else xs:decimal($i mod 97) } return deep-equal("
       "fold-left(1 to 400, map{}, function($m, $i) { map:put($m, $k($i), ($i, 'x' || $i)) }), "
       "map:merge(for $i in 1 to 400 return map:entry($k($i), ($i, 'x' || $i)), map{'duplicates': 'use-last'}))",
       "true"},
      {"let $m := fold-left(1 to 200, map{'s': map{'n': 1}}, function($m, $i) { map:put($m, 's' || $i mod 50, $i) }) "
       "return string-join((map:size($m), $m?s?n, $m('s7'), $m('s49')) ! string(), ' ')",
       "51 1 157 199"},
      {"map:keys(map:put(map{1: 'a', 2: 'b'}, 1.0, 'c'))[. = 1] instance of xs:decimal", "true"},
      {"map:put(map{1: 'a', 2: 'b'}, 1.0, 'c')(1e0)", "c"},
      {"map:size(map:put(map{1: 'a', 2: 'b'}, '1', 'c'))", "3"},
  };
  for (const auto &c : cases) EXPECT_EQ(d.str(c.expr), c.expected) << c.expr;
}

// Every allocation failing in turn either fails the merge or gives the
// same items as a run without failures.
TEST(MapMergeDuplicates, UnderAllocationFailures) {
  EvalDoc d("<r/>");
  const char *const exprs[] = {
      "let $m := map:merge((for $i in 1 to 40 return map:entry($i mod 23, $i), map{'a': map{'b': 1}}), "
      "map{'duplicates': 'use-last'}) return ($m(3), $m(22), $m?a?b, map:size($m))",
      "let $m := map:merge((map{1: 'a', 'k': (1, 2)}, map{1.0: 'b', 'k': 3}), map{'duplicates': 'combine'}) "
      "return ($m(1), $m?k)",
      "let $m := map:put(map:put(map{1: 'a', 'k': map{'n': 2}}, 1.0, 'b'), 'z', (3, 4)) "
      "return ($m(1), $m?k?n, $m?z, map:size($m))",
  };
  EXPECT_EQ(qvtest::items(d, exprs[0]), "N:26|N:22|N:1|N:24");
  qvtest::check_items_under_alloc_failures(d, exprs);
}

}  // namespace
