// A tree of one million elements with three attributes each (a root, 1,000
// groups of 999 items): built through the public interface, walked in
// document order reading every name and attribute value, and copied into a
// document of its own; pugixml does the same beside it. Items per second
// count elements; the counter bytes_per_element is the memory the tree (or
// its copy) holds, measured with counting allocators: quorvel's allocation
// hooks (pools and pages) plus the element, name and attribute blocks the
// document carves its editing records from, and pugixml's memory functions.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdlib>
#include <cstring>

#include "core/records/document.h"
#include "core/memory/element_slabs.h"
#include "core/memory/slab_recycle.h"
#include "quorvel.h"

#if QUORVEL_HAVE_PUGIXML
#include <pugixml.hpp>
#endif

namespace {

constexpr int64_t kGroups = 1000;
constexpr int64_t kItemsPerGroup = 999;
constexpr int64_t kElements = 1 + kGroups + kGroups * kItemsPerGroup;
constexpr char kLongValue[] = "an attribute value of some length";

// Live bytes of the blocks handed out through the counting functions; each
// block carries its size in front of it.
int64_t g_live_bytes = 0;
constexpr size_t kHeader = 16;

void *counting_alloc(size_t size) {
  auto *block = static_cast<char *>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  g_live_bytes += static_cast<int64_t>(size);
  return block + kHeader;
}

void counting_free(void *pointer) {
  if (!pointer) return;
  char *block = static_cast<char *>(pointer) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  g_live_bytes -= static_cast<int64_t>(size);
  std::free(block);
}

// Text of a number, valid until the next call.
const char *number_text(int64_t n) {
  static char text[24];
  auto result = std::to_chars(text, text + sizeof text - 1, n);
  *result.ptr = '\0';
  return text;
}

// ---------------------------------------------------------------------------
// quorvel

void quorvel_set_item_attributes(QuorvelElement *e, int64_t n) {
  quorvel_element_set_attribute(e, "id", number_text(n));
  quorvel_element_set_attribute(e, "kind", n % 2 ? "odd" : "even");
  quorvel_element_set_attribute(e, "note", kLongValue);
}

QuorvelDocument *quorvel_build() {
  QuorvelDocument *doc = quorvel_document_create();
  QuorvelElement *root = quorvel_element_create(doc, "root");
  quorvel_document_set_root(doc, root);
  quorvel_set_item_attributes(root, 0);
  int64_t n = 1;
  for (int64_t g = 0; g < kGroups; ++g) {
    QuorvelElement *group = quorvel_element_create_child(root, "group");
    quorvel_set_item_attributes(group, n++);
    for (int64_t i = 0; i < kItemsPerGroup; ++i) quorvel_set_item_attributes(quorvel_element_create_child(group, "item"), n++);
  }
  return doc;
}

uint64_t quorvel_visit(QuorvelElement *e) {
  uint64_t bytes = std::strlen(quorvel_element_name(e));
  for (QuorvelAttribute *a = quorvel_element_first_attribute(e); a; a = quorvel_attribute_next(a))
    bytes += std::strlen(quorvel_attribute_get_name(a)) + std::strlen(quorvel_attribute_get_value(e, a));
  return bytes;
}

// Document order, iteratively; the bytes of every name and value read.
uint64_t quorvel_walk(QuorvelElement *root) {
  uint64_t bytes = 0;
  QuorvelElement *e = root;
  for (;;) {
    bytes += quorvel_visit(e);
    if (QuorvelElement *child = quorvel_element_first_child_any(e)) {
      e = child;
      continue;
    }
    for (;;) {
      if (e == root) return bytes;
      if (QuorvelElement *next = quorvel_element_next_sibling_any(e)) {
        e = next;
        break;
      }
      e = quorvel_element_parent(e);
    }
  }
}

int64_t block_list_bytes(void *head, SlabBlock kind) {
  int64_t bytes = 0;
  for (void *block = head; block; std::memcpy(&block, block, sizeof block))
    bytes += static_cast<int64_t>(slab_block_size(kind));
  return bytes;
}

// Memory a document holds: what its pool obtained through the hooks since
// `hooked_before`, and its editing blocks (which come from the runtime
// allocator).
int64_t quorvel_document_bytes(QuorvelDocument *doc, int64_t hooked_before) {
  return g_live_bytes - hooked_before + block_list_bytes(doc->element_slabs.head, SlabBlock::kElementSlab) +
         block_list_bytes(doc->name_blocks.head, SlabBlock::kNameBlock) +
         block_list_bytes(doc->attribute_blocks.head, SlabBlock::kAttributeBlock);
}

// Counting hooks for the benchmark's scope; the thread's reuse lists are
// emptied first so that every block is really obtained.
struct QuorvelCounting {
  QuorvelCounting() {
    quorvel_thread_cleanup();
    slab_recycle_lists_release();
    quorvel_set_memory_management_functions(counting_alloc, counting_free);
  }
  ~QuorvelCounting() { quorvel_set_memory_management_functions(nullptr, nullptr); }
};

// Runs `make` once per iteration, timed, and reports the bytes the made
// object holds (as `bytes` measures it from the live count before the
// call); `release` goes untimed.
template <typename Make, typename Bytes, typename Release>
void measure(benchmark::State &state, Make make, Bytes bytes, Release release) {
  int64_t held = 0;
  for (auto _ : state) {
    int64_t before = g_live_bytes;
    auto made = make();
    held = bytes(made, before);
    state.PauseTiming();
    release(made);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kElements);
  state.counters["bytes_per_element"] = static_cast<double>(held) / kElements;
}

void BM_QuorvelBuild(benchmark::State &state) {
  QuorvelCounting counting;
  measure(state, quorvel_build, quorvel_document_bytes, quorvel_document_free);
}

void BM_QuorvelWalk(benchmark::State &state) {
  QuorvelDocument *doc = quorvel_build();
  for (auto _ : state) benchmark::DoNotOptimize(quorvel_walk(quorvel_document_root(doc)));
  state.SetItemsProcessed(state.iterations() * kElements);
  quorvel_document_free(doc);
}

void BM_QuorvelCopy(benchmark::State &state) {
  QuorvelCounting counting;
  QuorvelDocument *doc = quorvel_build();
  measure(state, [doc] { return quorvel_document_copy(doc); }, quorvel_document_bytes, quorvel_document_free);
  quorvel_document_free(doc);
}

BENCHMARK(BM_QuorvelBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorvelWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuorvelCopy)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// pugixml

#if QUORVEL_HAVE_PUGIXML

void pugi_set_item_attributes(pugi::xml_node e, int64_t n) {
  e.append_attribute("id").set_value(number_text(n));
  e.append_attribute("kind").set_value(n % 2 ? "odd" : "even");
  e.append_attribute("note").set_value(kLongValue);
}

void pugi_build(pugi::xml_document &doc) {
  pugi::xml_node root = doc.append_child("root");
  pugi_set_item_attributes(root, 0);
  int64_t n = 1;
  for (int64_t g = 0; g < kGroups; ++g) {
    pugi::xml_node group = root.append_child("group");
    pugi_set_item_attributes(group, n++);
    for (int64_t i = 0; i < kItemsPerGroup; ++i) pugi_set_item_attributes(group.append_child("item"), n++);
  }
}

uint64_t pugi_walk(pugi::xml_node root) {
  uint64_t bytes = 0;
  pugi::xml_node e = root;
  for (;;) {
    bytes += std::strlen(e.name());
    for (pugi::xml_attribute a = e.first_attribute(); a; a = a.next_attribute())
      bytes += std::strlen(a.name()) + std::strlen(a.value());
    if (pugi::xml_node child = e.first_child()) {
      e = child;
      continue;
    }
    for (;;) {
      if (e == root) return bytes;
      if (pugi::xml_node next = e.next_sibling()) {
        e = next;
        break;
      }
      e = e.parent();
    }
  }
}

struct PugiCounting {
  PugiCounting() { pugi::set_memory_management_functions(counting_alloc, counting_free); }
  ~PugiCounting() { pugi::set_memory_management_functions(std::malloc, std::free); }
};

int64_t pugi_bytes(pugi::xml_document *, int64_t before) { return g_live_bytes - before; }
void pugi_release(pugi::xml_document *doc) { delete doc; }

void BM_PugixmlBuild(benchmark::State &state) {
  PugiCounting counting;
  auto build = [] {
    auto *doc = new pugi::xml_document;
    pugi_build(*doc);
    return doc;
  };
  measure(state, build, pugi_bytes, pugi_release);
}

void BM_PugixmlWalk(benchmark::State &state) {
  pugi::xml_document doc;
  pugi_build(doc);
  for (auto _ : state) benchmark::DoNotOptimize(pugi_walk(doc.document_element()));
  state.SetItemsProcessed(state.iterations() * kElements);
}

void BM_PugixmlCopy(benchmark::State &state) {
  PugiCounting counting;
  pugi::xml_document doc;
  pugi_build(doc);
  auto copy = [&doc] {
    auto *made = new pugi::xml_document;
    made->reset(doc);
    return made;
  };
  measure(state, copy, pugi_bytes, pugi_release);
}

BENCHMARK(BM_PugixmlBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PugixmlCopy)->Unit(benchmark::kMillisecond);

#endif

}  // namespace

BENCHMARK_MAIN();
