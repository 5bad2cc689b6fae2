// The calling thread's free lists of results, node arrays and the blocks
// of small attribute and namespace nodes.
#pragma once

#include <cstddef>
#include <cstdint>

struct QuorvelXPathResult;
struct XPathNodeArray;

inline constexpr uint32_t kPooledResultsMax = 32;
inline constexpr uint32_t kPooledArraysMax = 64;
inline constexpr uint32_t kPooledNodeBlocksMax = 256;
// The size of every pooled node block: an attribute node whose name,
// value and namespace fit in it takes one.
inline constexpr size_t kPooledNodeBlockBytes = 128;

struct XPathThreadPools {
  XPathNodeArray *arrays;
  uint32_t array_count;
  QuorvelXPathResult *results;
  uint32_t result_count;
  void *node_blocks;  // each block's first word links the next
  uint32_t node_block_count;
};

// The calling thread's pools; released when the thread exits.
XPathThreadPools &xpath_thread_pools();
