// The calling thread's free lists of results and node arrays.
#pragma once

#include <cstdint>

struct QuorvelXPathResult;
struct XPathNodeArray;

inline constexpr uint32_t kPooledResultsMax = 32;
inline constexpr uint32_t kPooledArraysMax = 64;

struct XPathThreadPools {
  XPathNodeArray *arrays;
  uint32_t array_count;
  QuorvelXPathResult *results;
  uint32_t result_count;
};

// The calling thread's pools; released when the thread exits.
XPathThreadPools &xpath_thread_pools();
