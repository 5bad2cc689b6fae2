/*
 * Checks how an element finds its document: through its own back pointer, or by climbing to a
 * parentless root that a registry ties to a document, with a per-thread memo holding a root and
 * its document. The tests build trees in an arena, register roots, look up descendants, and then
 * move, unregister or release to see that neither registry nor memo gives an old answer. Registry
 * and memo outlive a single test, so the fixture releases its documents and clears the memo
 * afterwards.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/memory/alloc.h"
#include "core/records/compact_link.h"
#include "core/records/document.h"
#include "core/tree/root_registry.h"
#include "support/alloc_failure.h"
#include "test_records.h"

namespace {

using qvtest::set_parent;

class RootRegistryTest : public ::testing::Test {
 protected:
  // The fixture owns the document. The raw pointer stays good when docs_ grows, because the vector
  // moves only the unique_ptr and not the document behind it.
  QuorvelDocument *make_doc() {
    docs_.push_back(std::make_unique<QuorvelDocument>());
    return docs_.back().get();
  }
  // Runs before the members are destroyed, so documents and elements still exist while their
  // entries are given back. Some tests have released a document already, so releasing one twice
  // has to work.
  void TearDown() override {
    for (auto &doc : docs_) root_registry_release_document(doc.get());
    root_registry_clear_thread_memo();
  }

  // Declared before docs_ and therefore destroyed after it: the elements outlive the documents.
  qvtest::RecordArena arena_{256 * 1024};
  std::vector<std::unique_ptr<QuorvelDocument>> docs_;
};

TEST_F(RootRegistryTest, NameBackPointerAnswersWithoutEntry) {
  QuorvelDocument *doc = make_doc();
  QuorvelElement *e = arena_.element("made", doc);
  QuorvelElement *child = arena_.element("inner");
  // Only e was created with a document, so the answer for child has to come from climbing to its
  // parent.
  set_parent(child, e);
  EXPECT_EQ(quorvel_element_get_document(e), doc);
  EXPECT_EQ(quorvel_element_get_document(child), doc);
  EXPECT_EQ(doc->registry_entries, nullptr);
  EXPECT_EQ(e->flags2 & kElementRegistered, 0);
  EXPECT_EQ(quorvel_element_get_document(nullptr), nullptr);
}

TEST_F(RootRegistryTest, RegisteredRootAnswersForItsWholeTree) {
  QuorvelDocument *doc = make_doc();
  QuorvelElement *root = arena_.element("root");
  QuorvelElement *mid = arena_.element("mid");
  QuorvelElement *leaf = arena_.element("leaf");
  set_parent(mid, root);
  set_parent(leaf, mid);
  auto *text = arena_.record<QuorvelTextRecord>(QUORVEL_NODE_TEXT);
  link_store(text, &text->parent, leaf);
  // A root of its own outside the tree: once lookups in the tree have succeeded, their answer must
  // not leak to it.
  QuorvelElement *stray = arena_.element("stray");

  EXPECT_EQ(quorvel_element_get_document(leaf), nullptr);
  quorvel_root_doc_register(root, doc);
  EXPECT_NE(root->flags2 & kElementRegistered, 0);
  for (const QuorvelElement *e : {root, mid, leaf}) EXPECT_EQ(quorvel_element_get_document(e), doc);
  EXPECT_EQ(quorvel_element_get_document(reinterpret_cast<QuorvelElement *>(text)), doc);
  EXPECT_EQ(quorvel_element_get_document(stray), nullptr);

  // Registering twice keeps one entry.
  quorvel_root_doc_register(root, doc);
  ASSERT_NE(doc->registry_entries, nullptr);
  EXPECT_EQ(doc->registry_entries->next_in_document, nullptr);

  quorvel_root_doc_unregister(root);
  EXPECT_EQ(root->flags2 & kElementRegistered, 0);
  EXPECT_EQ(doc->registry_entries, nullptr);
  EXPECT_EQ(quorvel_element_get_document(leaf), nullptr);  // the memo must not answer

  // Null arguments and an element that was never registered must change nothing. Since root was
  // unregistered just above, the call with a null document must not bring its entry back.
  quorvel_root_doc_register(nullptr, doc);
  quorvel_root_doc_register(root, nullptr);
  quorvel_root_doc_unregister(nullptr);
  quorvel_root_doc_unregister(stray);
  EXPECT_EQ(quorvel_element_get_document(root), nullptr);
}

TEST_F(RootRegistryTest, RegisteringForASecondDocumentMovesTheEntry) {
  QuorvelDocument *first = make_doc();
  QuorvelDocument *second = make_doc();
  QuorvelElement *root = arena_.element("root");
  QuorvelElement *child = arena_.element("child");
  set_parent(child, root);
  QuorvelElement *other = arena_.element("other");
  // With other registered too, the list of first holds two entries, and the move of root has to
  // unlink exactly one of them.
  quorvel_root_doc_register(other, first);
  quorvel_root_doc_register(root, first);
  // This lookup ties root to first for the current thread, so the same question after the move
  // would expose a stale memo.
  EXPECT_EQ(quorvel_element_get_document(child), first);

  quorvel_root_doc_register(root, second);
  EXPECT_EQ(quorvel_element_get_document(child), second);
  ASSERT_NE(first->registry_entries, nullptr);
  EXPECT_EQ(first->registry_entries->element, other);
  EXPECT_EQ(first->registry_entries->next_in_document, nullptr);

  // The entry of root belongs to second by now, so releasing first may take only the entry of
  // other with it.
  root_registry_release_document(first);
  EXPECT_EQ(quorvel_element_get_document(other), nullptr);
  EXPECT_EQ(quorvel_element_get_document(child), second);
}

// Each thread climbs its own tree while the other moves that tree's root
// between documents: the generation must invalidate the stale memo.
TEST_F(RootRegistryTest, TwoThreadsAlternatingStayCorrect) {
  QuorvelDocument *docs[2] = {make_doc(), make_doc()};
  QuorvelElement *roots[2];
  QuorvelElement *leaves[2];
  for (int i = 0; i < 2; ++i) {
    roots[i] = arena_.element("root");
    leaves[i] = arena_.element("leaf");
    set_parent(leaves[i], roots[i]);
    quorvel_root_doc_register(roots[i], docs[i]);
  }
  std::mutex m;
  std::condition_variable cv;
  // The parity of turn says whose round it is. Thread 0 starts, expects docs[0] and moves tree 1
  // from docs[1] to docs[0]; at turn 1 thread 1 expects docs[0] and moves tree 0 to docs[1], which
  // thread 0 expects at turn 2.
  int turn = 0;
  int current[2] = {0, 1};  // document index each tree is registered for
  constexpr int kRounds = 40;
  // Each thread counts in its own slot, and the test reads both only after the joins.
  int mismatches[2] = {0, 0};
  auto worker = [&](int me) {
    for (int round = 0; round < kRounds; ++round) {
      // Held for the whole round, so lookups, move and the change of current form one step for the
      // other thread.
      std::unique_lock<std::mutex> lock(m);
      cv.wait(lock, [&] { return turn % 2 == me; });
      // My tree answers the document the other thread last moved it to.
      QuorvelDocument *expected = docs[current[me]];
      if (quorvel_element_get_document(leaves[me]) != expected) ++mismatches[me];
      if (quorvel_element_get_document(leaves[me]) != expected) ++mismatches[me];  // memo hit
      // Move the other thread's tree to the other document.
      int other = 1 - me;
      current[other] = 1 - current[other];
      quorvel_root_doc_register(roots[other], docs[current[other]]);
      // Turns run from 0 to 79. Thread 0 leaves after turn 78 and thread 1 after turn 79, so
      // neither is left waiting for a partner that has finished.
      ++turn;
      cv.notify_all();
    }
    // The memo belongs to this thread, so the clearing in TearDown, on the main thread, cannot
    // reach it.
    root_registry_clear_thread_memo();
  };
  std::thread a(worker, 0);
  std::thread b(worker, 1);
  a.join();
  b.join();
  EXPECT_EQ(mismatches[0], 0);
  EXPECT_EQ(mismatches[1], 0);
}

TEST_F(RootRegistryTest, MemoPrimeTakesOnlyWhatTheRegistryHolds) {
  QuorvelDocument *doc = make_doc();
  QuorvelDocument *wrong = make_doc();
  QuorvelElement *root = arena_.element("root");
  QuorvelElement *stray = arena_.element("stray");
  quorvel_root_doc_register(root, doc);
  // Starts from an empty memo, so that what it holds below was put there by priming.
  root_registry_clear_thread_memo();

  const QuorvelElement *memo_root = nullptr;
  QuorvelDocument *memo_doc = nullptr;
  // Both are refused: root is registered, but for doc, and stray has no entry at all.
  quorvel_root_doc_memo_prime(root, wrong);
  quorvel_root_doc_memo_prime(stray, doc);
  EXPECT_FALSE(root_registry_thread_memo(&memo_root, &memo_doc));

  quorvel_root_doc_memo_prime(root, doc);
  ASSERT_TRUE(root_registry_thread_memo(&memo_root, &memo_doc));
  EXPECT_EQ(memo_root, root);
  EXPECT_EQ(memo_doc, doc);

  // A refused prime also leaves the pair already in the memo alone.
  quorvel_root_doc_memo_prime(root, wrong);
  ASSERT_TRUE(root_registry_thread_memo(&memo_root, &memo_doc));
  EXPECT_EQ(memo_doc, doc);

  // Forgetting goes by document: wrong is not the one in the memo, so the pair stays until doc is
  // named. The registry entry is not touched, and the last lookup still succeeds.
  root_registry_forget_memo_document(wrong);
  EXPECT_TRUE(root_registry_thread_memo(nullptr, nullptr));
  root_registry_forget_memo_document(doc);
  EXPECT_FALSE(root_registry_thread_memo(nullptr, nullptr));
  EXPECT_EQ(quorvel_element_get_document(root), doc);
}

TEST_F(RootRegistryTest, ReleaseDocumentReturnsEveryEntry) {
  QuorvelDocument *doc = make_doc();
  QuorvelDocument *keep = make_doc();
  QuorvelElement *kept = arena_.element("kept");
  quorvel_root_doc_register(kept, keep);
  std::vector<QuorvelElement *> elements;
  for (int i = 0; i < 300; ++i) {
    elements.push_back(arena_.element("e"));
    quorvel_root_doc_register(elements.back(), doc);
  }
  EXPECT_EQ(quorvel_element_get_document(elements[7]), doc);  // takes the memo

  root_registry_release_document(doc);
  EXPECT_EQ(doc->registry_entries, nullptr);
  EXPECT_FALSE(root_registry_thread_memo(nullptr, nullptr));
  for (QuorvelElement *e : elements) ASSERT_EQ(quorvel_element_get_document(e), nullptr);
  EXPECT_EQ(quorvel_element_get_document(kept), keep);

  // The entries are reused: registering as many again allocates nothing.
  QuorvelDocument *again = make_doc();
  // The countdown is far longer than this loop needs, so no request fails and the counter merely
  // observes.
  qv::fault_injection_arm(1000000);
  for (QuorvelElement *e : elements) quorvel_root_doc_register(e, again);
  EXPECT_EQ(qv::fault_injection_counted(), 0);
  qv::fault_injection_arm(0);
  for (QuorvelElement *e : elements) ASSERT_EQ(quorvel_element_get_document(e), again);
}

// A registration that cannot get an entry leaves the element unregistered.
TEST_F(RootRegistryTest, RegistrationWithoutMemory) {
  QuorvelDocument *doc = make_doc();
  std::vector<QuorvelElement *> elements;
  for (int i = 0; i < 1000; ++i) elements.push_back(arena_.element("e"));
  qvtest::run_with_alloc_failures([&](long) {
    for (QuorvelElement *e : elements) quorvel_root_doc_register(e, doc);
    for (QuorvelElement *e : elements) {
      // Flag and lookup must agree in both cases. These elements were created without a document,
      // so nothing but an entry can answer for them.
      bool registered = e->flags2 & kElementRegistered;
      ASSERT_EQ(quorvel_element_get_document(e), registered ? doc : nullptr);
      // A missing registration is accepted only if a failure was really injected.
      if (!registered) {
        ASSERT_TRUE(qvtest::alloc_failure_fired());
      }
    }
    // The elements are made once, outside the body, so each run must hand them back unregistered.
    for (QuorvelElement *e : elements) quorvel_root_doc_unregister(e);
    EXPECT_EQ(doc->registry_entries, nullptr);
  });
}

}  // namespace
