/*
 * Drives a document's diagnostic list through its three fields (array, count and capacity), reads
 * it back through the public accessors, and then checks how per-thread state is released. An emit
 * call grows the array when it is full and returns the new record, or null with the count
 * unchanged when memory runs out. The cleanup tests first put something into the thread's caches
 * or tables and then read internal counters, so the filling has to come before the cleanup call.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "core/records/compact_link.h"
#include "core/documents/diagnostics.h"
#include "core/records/overflow_table.h"
#include "core/memory/pool.h"
#include "core/memory/pool_internal.h"
#include "core/tree/root_registry.h"
#include "support/alloc_failure.h"
#include "support/tree_builder.h"

namespace {

using qvtest::DocPtr;

TEST(Diagnostics, ArrayGrowsByDoubling) {
  DocPtr doc(quorvel_document_create());
  QuorvelDocument *d = doc.get();
  // Seventeen records cross two doublings: indices 0 to 7 fit in capacity 8, index 8 forces 16 and
  // index 16 forces 32.
  for (int i = 0; i < 17; ++i) {
    ASSERT_NE(quorvel_diag_emit(&d->diagnostics, &d->diag_count, &d->diag_capacity, i, nullptr, "n%d", i), nullptr);
    if (i == 7) {
      EXPECT_EQ(d->diag_capacity, 8);
    }
    if (i == 8) {
      EXPECT_EQ(d->diag_capacity, 16);
    }
  }
  EXPECT_EQ(d->diag_capacity, 32);
  EXPECT_EQ(quorvel_document_parse_diag_count(d), 17);
  int code = -1;
  char buffer[8];
  EXPECT_EQ(quorvel_document_parse_diag(d, 16, &code, buffer, sizeof buffer), 1);
  EXPECT_EQ(code, 16);
  EXPECT_STREQ(buffer, "n16");
  // Index 17 equals the count and is out of range. It gives 0, the same answer as a null document.
  EXPECT_EQ(quorvel_document_parse_diag(d, 17, &code, buffer, sizeof buffer), 0);
  EXPECT_EQ(quorvel_document_parse_diag(nullptr, 0, &code, buffer, sizeof buffer), 0);
  EXPECT_EQ(quorvel_document_parse_diag_count(nullptr), 0);
  EXPECT_EQ(quorvel_diag_emit(nullptr, &d->diag_count, &d->diag_capacity, 0, nullptr, "x"), nullptr);
}

TEST(Diagnostics, MessagesAreTruncatedAndCopiedSafely) {
  DocPtr doc(quorvel_document_create());
  QuorvelDocument *d = doc.get();
  std::string long_text(400, 'm');
  quorvel_diag_emit(&d->diagnostics, &d->diag_count, &d->diag_capacity, 3, nullptr, "%s", long_text.c_str());
  EXPECT_EQ(std::strlen(d->diagnostics[0].message), 255u);
  // The array holds no terminator, so comparing it as a string works only if the copy writes three
  // characters and a zero within the four bytes.
  char small[4] = {'x', 'x', 'x', 'x'};
  EXPECT_EQ(quorvel_document_parse_diag(d, 0, nullptr, small, sizeof small), 1);
  EXPECT_STREQ(small, "mmm");
  char one[1] = {'x'};
  EXPECT_EQ(quorvel_document_parse_diag(d, 0, nullptr, one, 1), 1);
  EXPECT_EQ(one[0], '\0');
  // A null buffer with a nonzero size still reports that the record exists.
  EXPECT_EQ(quorvel_document_parse_diag(d, 0, nullptr, nullptr, 10), 1);
}

TEST(Diagnostics, RecordTheElementAndItsPosition) {
  static const char kSource[] = "<r>\n<item/></r>";
  QuorvelElement *root = nullptr;
  DocPtr doc(qvtest::make_document("r", &root));
  QuorvelDocument *d = doc.get();
  // The document only borrows this static array. The pointer is taken back at the end of the test,
  // before DocPtr releases the document.
  d->source_text = const_cast<char *>(kSource);
  d->source_length = sizeof kSource - 1;
  QuorvelElement *item = qvtest::add_element(d, root, "item");
  // The '<' of item is at offset 4 counted from zero, which is 5 counted from one. Offset 11,
  // recorded below, is just past the seven characters of the tag.
  item->header.source_offset1 = 5;
  quorvel_elem_pos_record(d, item, 11, 11);
  QuorvelDiagnostic *record =
      quorvel_diag_emit(&d->diagnostics, &d->diag_count, &d->diag_capacity, 10, &item->header, "bad %s", "item");
  ASSERT_NE(record, nullptr);
  EXPECT_STREQ(record->element_name, "item");
  EXPECT_EQ(record->line, 2u);
  EXPECT_EQ(record->column, 8u);  // offset 11 less the line feed at 3
  EXPECT_STREQ(record->message, "bad item");
  QuorvelNode *text = qvtest::add_text(d, root, "t");
  record = quorvel_diag_emit(&d->diagnostics, &d->diag_count, &d->diag_capacity, 11, text, "text");
  EXPECT_EQ(record->element_name, nullptr);
  d->source_text = nullptr;
}

TEST(Diagnostics, FailedGrowthLeavesTheListAsItWas) {
  DocPtr doc(quorvel_document_create());
  QuorvelDocument *d = doc.get();
  // The document is shared by all runs, so each run starts with the full list the previous one
  // left and its first emit has to grow the array.
  qvtest::run_with_alloc_failures([&](long n) {
    int before = d->diag_count;
    QuorvelDiagnostic *record = quorvel_diag_emit(&d->diagnostics, &d->diag_count, &d->diag_capacity, 1, nullptr, "x");
    if (record) {
      EXPECT_EQ(d->diag_count, before + 1);
    } else {
      EXPECT_NE(n, 0);
      EXPECT_EQ(d->diag_count, before);
    }
    // Push past the next growth so every run meets a reallocation.
    while (d->diag_count < d->diag_capacity)
      quorvel_diag_emit(&d->diagnostics, &d->diag_count, &d->diag_capacity, 2, nullptr, "fill");
  });
}

TEST(ThreadCleanup, ReleasesCachesAndIsIdempotent) {
  // Fill the caches: released documents leave their arena blocks behind.
  for (int i = 0; i < 3; ++i) quorvel_document_free(quorvel_document_create());
  QuorvelPool *paged = quorvel_pool_create_with_page_size(8192);
  quorvel_pool_alloc(paged, 100);
  quorvel_pool_destroy(paged);
  quorvel_thread_cleanup();
  quorvel_thread_cleanup();
  RetainStats retained = retain_stats();
  EXPECT_EQ(retained.small_count, 0u);
  EXPECT_EQ(retained.process_count, 0u);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPages).count, 0u);
  EXPECT_EQ(pool_recycle_stats(RecycleList::kPoolHeaders).count, 0u);
  const QuorvelElement *memo_root = nullptr;
  QuorvelDocument *memo_doc = nullptr;
  // A memo that is reported but holds a null root counts as empty too.
  EXPECT_FALSE(root_registry_thread_memo(&memo_root, &memo_doc) && memo_root);
  // A thread that never used the library.
  std::thread([] {
    quorvel_thread_cleanup();
    quorvel_explicit_cleanup();
    quorvel_thread_cleanup();
  }).join();
}

TEST(ThreadCleanup, ExplicitCleanupDropsTheOverflowTable) {
  // An overflow entry without owner keeps the thread's table alive.
  alignas(8) static char holder[8];
  // The address 8 GiB away is computed as an integer, because pointer arithmetic that far outside
  // the array is undefined. The test never reads through it.
  const void *far_target = reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(holder) + (1ull << 33));
  EXPECT_EQ(quorvel_compact_int32_encode(holder, far_target, holder), kLinkOverflow);
  EXPECT_NE(overflow_table_current(), nullptr);
  quorvel_explicit_cleanup();
  EXPECT_EQ(overflow_table_current(), nullptr);
  quorvel_explicit_cleanup();
}

}  // namespace
