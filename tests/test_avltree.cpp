// Tests of the balanced tree with integer records compared by value.
#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "avltree/avltree.h"
#include "support/failalloc.h"

namespace {

// Records are heap-allocated ints passed to the tree as untyped pointers, and the comparison,
// release, visit and create callbacks here are what the tree calls back into. Release and Visit
// append to two shared vectors, so a test reads what the tree did, and in which order, from those.
// They must be cleared before a step whose calls are to be measured. Shape checks exact structure,
// while CheckTree checks stored heights, balance and order. The fixture holds two roots and frees
// whatever a test leaves in them.
int Value(const void* record) { return *static_cast<const int*>(record); }

// Subtracting two 0/1 tests gives -1, 0 or 1 without the overflow that subtracting the values
// could cause: 3 against 5 gives 0 - 1 = -1.
int Ascending(const void* a, const void* b) { return (Value(a) > Value(b)) - (Value(a) < Value(b)); }
int Descending(const void* a, const void* b) { return Ascending(b, a); }

std::vector<int> gReleased;  // values handed to Release, in order
std::vector<int> gVisited;   // values handed to Visit, in order

// The value is recorded before the delete, because the record can't be read afterwards.
void Release(void* record) {
  gReleased.push_back(Value(record));
  delete static_cast<int*>(record);
}
void Visit(void* record) { gVisited.push_back(Value(record)); }
// Returns null for odd values and a new record of ten times the value for even ones, so copied
// records can't be mistaken for their sources: 4 becomes 40, 3 becomes nothing.
void* CreateEven(const void* record) { return Value(record) % 2 ? nullptr : new int(Value(record) * 10); }

// Once inserted, the new int belongs to the tree and is freed through Release, or by the caller
// after deletemin.
void Insert(avlnode** root, int value) { EXPECT_TRUE(insert(root, new int(value), Ascending)); }

avlnode* Tree(const std::vector<int>& values) {
  avlnode* root = nullptr;
  for (int v : values) Insert(&root, v);
  return root;
}

// The shape as text: value(left,right), children omitted when both empty.
std::string Shape(const avlnode* n) {
  if (!n) return "";
  std::string s = std::to_string(Value(n->data));
  // The comma stays when one side is empty, so the side can be told: 1 with only a right child 2
  // gives "1(,2)", and 2 with only a left child 1 gives "2(1,)".
  if (n->left || n->right) s += "(" + Shape(n->left) + "," + Shape(n->right) + ")";
  return s;
}

std::vector<int> InOrder(avlnode* root) {
  gVisited.clear();
  inorder(root, Visit);
  return gVisited;
}

// Checks the height and balance of every node and returns the height.
int CheckBalanced(const avlnode* n) {
  // An empty subtree counts as -1, which makes a leaf max(-1, -1) + 1 = 0.
  if (!n) return -1;
  int l = CheckBalanced(n->left);
  int r = CheckBalanced(n->right);
  EXPECT_EQ(n->height, std::max(l, r) + 1) << "at " << Value(n->data);
  EXPECT_LE(std::abs(l - r), 1) << "at " << Value(n->data);
  return n->height;
}

// Height, balance and order under comp.
void CheckTree(avlnode* root, avlcompare comp) {
  CheckBalanced(root);
  gVisited.clear();
  inorder(root, Visit);
  for (std::size_t i = 1; i < gVisited.size(); ++i) {
    int a = gVisited[i - 1], b = gVisited[i];
    // Zero is accepted because equal records may be neighbours.
    EXPECT_LE(comp(&a, &b), 0) << a << " before " << b;
  }
}

class AvlTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gReleased.clear();
    gVisited.clear();
  }
  void TearDown() override {
    // Resets the allocation setting first, so that a test changing it can't affect the next one.
    gNothrowGranted = -1;
    deleteall(&root_, Release);
    deleteall(&other_, Release);
  }
  avlnode* root_ = nullptr;
  avlnode* other_ = nullptr;
};

TEST_F(AvlTreeTest, InsertRotatesIntoBalance) {
  const struct {
    std::vector<int> values;
    std::string shape;
  } cases[] = {
      {{1, 2, 3}, "2(1,3)"},  // single left rotation
      {{3, 2, 1}, "2(1,3)"},  // single right rotation
      {{1, 3, 2}, "2(1,3)"},  // right-left
      {{3, 1, 2}, "2(1,3)"},  // left-right
      {{1, 2, 3, 4, 5, 6, 7}, "4(2(1,3),6(5,7))"},
      {{7, 6, 5, 4, 3, 2, 1}, "4(2(1,3),6(5,7))"},
      {{5, 2, 8, 1, 4, 3}, "4(2(1,3),5(,8))"},  // left-right below the root
      {{2, 1, 5, 4, 6, 3}, "4(2(1,3),5(,6))"},  // right-left with a grandchild moving over
  };
  for (const auto& c : cases) {
    root_ = Tree(c.values);
    EXPECT_EQ(Shape(root_), c.shape);
    CheckTree(root_, Ascending);
    // Empties the root before the next case overwrites it, otherwise the old nodes and records
    // would leak.
    deleteall(&root_, Release);
  }
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(root_->height, 2);
  EXPECT_EQ(root_->left->height, 1);
  EXPECT_EQ(root_->left->left->height, 0);
}

TEST_F(AvlTreeTest, EqualRecordsGoLeftAndFindReturnsNearestRoot) {
  // The two values are equal, so only the addresses can show which record sits where.
  int* first = new int(5);
  int* second = new int(5);
  insert(&root_, first, Ascending);
  insert(&root_, second, Ascending);
  EXPECT_EQ(root_->data, first);
  ASSERT_NE(root_->left, nullptr);
  EXPECT_EQ(root_->left->data, second);
  int key = 5;
  EXPECT_EQ(find(root_, &key, Ascending), first);
}

TEST_F(AvlTreeTest, FindAnswersRecordOrNull) {
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  for (int key = 0; key <= 8; ++key) {
    void* found = find(root_, &key, Ascending);
    if (key >= 1 && key <= 7) {
      ASSERT_NE(found, nullptr);
      EXPECT_EQ(Value(found), key);
    } else {
      EXPECT_EQ(found, nullptr);
    }
  }
  int key = 1;
  EXPECT_EQ(find(nullptr, &key, Ascending), nullptr);
}

TEST_F(AvlTreeTest, EmptyTreeCallsNothing) {
  int key = 1;
  inorder(nullptr, Visit);
  preorder(nullptr, Visit);
  deleteall(&root_, Release);
  delete_(&root_, &key, Ascending, Release);
  move(&root_, &other_, Ascending);
  copy(nullptr, &other_, Ascending, CreateEven);
  EXPECT_EQ(reorder(nullptr, Descending), nullptr);
  EXPECT_TRUE(gVisited.empty());
  EXPECT_TRUE(gReleased.empty());
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(other_, nullptr);
}

TEST_F(AvlTreeTest, DeleteAllReleasesChildrenBeforeParents) {
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  deleteall(&root_, Release);
  // Left subtree, right subtree, then the node: 1 and 3 go before 2, 5 and 7 before 6, and the
  // root 4 last.
  EXPECT_EQ(gReleased, (std::vector<int>{1, 3, 2, 5, 7, 6, 4}));
  EXPECT_EQ(root_, nullptr);
}

TEST_F(AvlTreeTest, DeleteRootKeepsNodeWithSuccessor) {
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  avlnode* node = root_;
  int key = 4;
  delete_(&root_, &key, Ascending, Release);
  // The root node stays in place and takes over record 5 from the node that is removed instead;
  // only record 4 is released.
  EXPECT_EQ(root_, node);
  EXPECT_EQ(Value(root_->data), 5);
  EXPECT_EQ(gReleased, std::vector<int>{4});
  EXPECT_EQ(Shape(root_), "5(2(1,3),6(,7))");
  CheckTree(root_, Ascending);
}

TEST_F(AvlTreeTest, DeleteRebalances) {
  const struct {
    std::vector<int> values;
    int key;
    std::string shape;
  } cases[] = {
      {{2, 1, 4, 3, 5}, 1, "4(2(,3),5)"},     // sibling balanced: single rotation, heights by adjust
      {{4, 2, 5, 1, 3}, 5, "2(1,4(3,))"},     // mirror image
      {{2, 1, 4, 5}, 1, "4(2,5)"},            // sibling leaning outward
      {{2, 1, 4, 3}, 1, "3(2,4)"},            // sibling leaning inward: double rotation
      {{4, 2, 5, 3}, 5, "3(2,4)"},            // mirror of the double rotation
      {{3, 2, 4, 1}, 3, "2(1,4)"},            // root with two children, successor taken
      {{1, 2, 3, 4, 5, 6, 7}, 9, "4(2(1,3),6(5,7))"},  // not present
  };
  for (const auto& c : cases) {
    root_ = Tree(c.values);
    // Drops the values released by the previous case's deleteall, so that just this deletion is
    // compared.
    gReleased.clear();
    delete_(&root_, &c.key, Ascending, Release);
    EXPECT_EQ(Shape(root_), c.shape) << "deleting " << c.key;
    CheckTree(root_, Ascending);
    EXPECT_EQ(gReleased, c.key == 9 ? std::vector<int>{} : std::vector<int>{c.key});
    deleteall(&root_, Release);
  }
}

TEST_F(AvlTreeTest, DeleteRemovesOnlyFirstEqualRecord) {
  int* first = new int(5);
  int* second = new int(5);
  insert(&root_, first, Ascending);
  insert(&root_, second, Ascending);
  int key = 5;
  delete_(&root_, &key, Ascending, Release);
  ASSERT_NE(root_, nullptr);
  EXPECT_EQ(root_->data, second);
  EXPECT_EQ(root_->height, 0);
}

TEST_F(AvlTreeTest, DeleteMinHandsBackSmallestRecord) {
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  for (int expected = 1; expected <= 7; ++expected) {
    void* record = nullptr;
    deletemin(&root_, &record);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(Value(record), expected);
    // deletemin passes ownership of the record to the caller, so the test frees it itself.
    delete static_cast<int*>(record);
    CheckTree(root_, Ascending);
  }
  EXPECT_EQ(root_, nullptr);
}

TEST_F(AvlTreeTest, PreorderVisitsRootThenSubtreesInOrder) {
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  preorder(root_, Visit);
  // Only the root comes first; both subtrees are then visited in ascending order. A conventional
  // preorder walk would give 4, 2, 1, 3, 6, 5, 7.
  EXPECT_EQ(gVisited, (std::vector<int>{4, 1, 2, 3, 5, 6, 7}));
}

TEST_F(AvlTreeTest, ReorderRebuildsUnderNewComparison) {
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  root_ = reorder(root_, Descending);
  EXPECT_EQ(InOrder(root_), (std::vector<int>{7, 6, 5, 4, 3, 2, 1}));
  CheckTree(root_, Descending);
  EXPECT_TRUE(gReleased.empty());
}

TEST_F(AvlTreeTest, MoveHandsRecordsOver) {
  root_ = Tree({1, 2, 3, 4, 5});
  other_ = Tree({10});
  move(&root_, &other_, Ascending);
  EXPECT_EQ(root_, nullptr);
  EXPECT_EQ(InOrder(other_), (std::vector<int>{1, 2, 3, 4, 5, 10}));
  CheckTree(other_, Ascending);
  EXPECT_TRUE(gReleased.empty());
}

TEST_F(AvlTreeTest, CopyInsertsCreatedRecordsAndLeavesSource) {
  root_ = Tree({1, 2, 3, 4, 5, 6, 7});
  copy(root_, &other_, Descending, CreateEven);
  EXPECT_EQ(Shape(root_), "4(2(1,3),6(5,7))");
  // The odd records yield null and are skipped; 2, 4 and 6 become 20, 40 and 60, listed from the
  // largest under Descending.
  EXPECT_EQ(InOrder(other_), (std::vector<int>{60, 40, 20}));
  CheckTree(other_, Descending);
}

TEST_F(AvlTreeTest, RotationsNeedAChild) {
  root_ = Tree({1, 2});  // 1 with right child 2
  // Node 1 has no left child to lift, so the tree stays as it is.
  rotateright(&root_);
  EXPECT_EQ(Shape(root_), "1(,2)");
  rotateleft(&root_);
  EXPECT_EQ(Shape(root_), "2(1,)");
  EXPECT_EQ(root_->height, 0);  // rotations leave heights alone
  EXPECT_EQ(root_->left->height, 1);
  avlnode* empty = nullptr;
  rotateleft(&empty);
  rotateright(&empty);
  EXPECT_EQ(empty, nullptr);
  EXPECT_EQ(difference(nullptr), 0);
  // The difference is left height minus right height, here from stale heights: 1 - (-1) = 2.
  EXPECT_EQ(difference(root_), 2);
  // The child must be fixed before its parent, whose height is computed from it: the child drops
  // to 0, the root becomes 1, and the difference is 0 - (-1) = 1.
  fixheight(root_->left);
  fixheight(root_);
  EXPECT_EQ(root_->height, 1);
  EXPECT_EQ(difference(root_), 1);
}

TEST_F(AvlTreeTest, InsertOutOfMemoryLeavesTreeUnchanged) {
  for (std::vector<int> values : {std::vector<int>{}, std::vector<int>{4}, std::vector<int>{1, 2, 3, 4, 5, 6, 7}}) {
    root_ = Tree(values);
    std::string shape = Shape(root_);
    int height = root_ ? root_->height : -1;
    int* record = new int(8);
    // With 0 the insert fails for want of memory; -1 restores normal allocation before the checks.
    gNothrowGranted = 0;
    EXPECT_FALSE(insert(&root_, record, Ascending));
    gNothrowGranted = -1;
    EXPECT_EQ(Shape(root_), shape);
    EXPECT_EQ(root_ ? root_->height : -1, height);
    EXPECT_EQ(find(root_, record, Ascending), nullptr);
    // A failed insert doesn't take the record, so it still belongs to the test.
    delete record;
    deleteall(&root_, Release);
  }
}

// Random inserts and deletes, duplicates included, against a multiset.
TEST_F(AvlTreeTest, RandomInsertsAndDeletesKeepInvariants) {
  std::mt19937 rng(1989);
  std::multiset<int> model;
  for (int i = 0; i < 3000; ++i) {
    // Just 200 possible values over 3000 steps make duplicates and successful deletions frequent,
    // and the fixed seed repeats the same sequence on each run.
    int value = static_cast<int>(rng() % 200);
    if (rng() % 5 < 3) {
      Insert(&root_, value);
      model.insert(value);
    } else {
      gReleased.clear();
      delete_(&root_, &value, Ascending, Release);
      auto it = model.find(value);
      if (it != model.end()) {
        // Erasing by iterator removes a single copy, as delete_ does; erasing by value would
        // remove all duplicates.
        model.erase(it);
        ASSERT_EQ(gReleased, std::vector<int>{value});
      } else {
        ASSERT_TRUE(gReleased.empty());
      }
    }
    CheckBalanced(root_);
    ASSERT_EQ(InOrder(root_), std::vector<int>(model.begin(), model.end()));
    // CheckBalanced reports through EXPECT, which doesn't stop the test, so this ends the loop at
    // the first broken step.
    if (HasFailure()) return;
  }
}

}  // namespace
