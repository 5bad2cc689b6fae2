// Writes an auction-site document (regions of items, categories and their
// graph, people, open and closed auctions) of about a requested size from a
// fixed seed. Everything is drawn from one splitmix64 stream and formatted
// with integer arithmetic only, so a size and a seed give the same bytes on
// every machine and with every standard library.
#pragma once

#include <cstdint>
#include <string>

namespace auction {

// How many of each record a document holds; every cross reference
// (itemref/@item, seller, buyer, bidder and author persons, watches,
// interests and incategory) names one of these.
struct Counts {
  uint64_t items_per_region[6];
  uint64_t items;
  uint64_t categories;
  uint64_t edges;
  uint64_t people;
  uint64_t open_auctions;
  uint64_t closed_auctions;
};

// The counts of a document at `scale` (about 106 bytes a unit; a 1 MB
// document is near scale 9,400). Every list holds at least one record and
// every region at least one item.
Counts counts_at(uint64_t scale);

// The document at `scale` from `seed`, its texts at `text_percent` of
// their usual length in words (at least one word each).
std::string write_document(uint64_t scale, uint64_t text_percent, uint64_t seed);

// The document from `seed` whose size is nearest `target_bytes` among the
// scales tried: within 1 % from 100 KB up, a few percent down to 20 KB (a
// record is a larger share there); below that the smallest document with
// shortened texts, down to about 10 KB.
std::string write_sized(uint64_t target_bytes, uint64_t seed);

constexpr uint64_t kDefaultSeed = 0x5eed'a0c7'10a5'17e5ULL;

}  // namespace auction
