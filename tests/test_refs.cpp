// The reference store and the parse stack.
#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "areas/areas.h"
#include "avltree/avltree.h"
#include "codeimage/codeimage.h"
#include "main/lifecycle.h"
#include "refs/refs.h"
#include "support/failalloc.h"

namespace {

// Holds copies of a record's fields, so that a whole tree can be compared with an expected list in
// one EXPECT_EQ, even after the tree has changed or been released.
struct Seen {
  std::uint16_t addr;
  truefalse referenced;
  truefalse local;
  bool operator==(const Seen& o) const {
    return addr == o.addr && referenced == o.referenced && local == o.local;
  }
};

// GoogleTest prints mismatching walks through this operator. std::hex stays set on the stream,
// which does not alter how flags of 0 and 1 look.
std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << std::hex << s.addr << " ref " << s.referenced << " local " << s.local;
}

// The visitor given to inorder receives only the record and captures nothing, so it finds its
// target vector through this pointer. It is set only while Walk runs, so walks must not be nested.
std::vector<Seen>* gWalk = nullptr;

// In-order walk of a tree of Label or Data records (same field layout).
template <typename Record>
std::vector<Seen> Walk(avlnode* tree) {
  std::vector<Seen> seen;
  gWalk = &seen;
  inorder(tree, [](void* r) {
    // The tree hands out untyped pointers, so the compiler cannot check this cast: the caller must
    // name Label for gLabelRef and Data for gDataRef.
    const Record* rec = static_cast<const Record*>(r);
    gWalk->push_back({rec->addr, rec->referenced, rec->local});
  });
  gWalk = nullptr;
  return seen;
}

class RefsTest : public ::testing::Test {
 protected:
  // The allocation limit and the analysis are global, so both are reset here, or one test would
  // leak into the next. The limit is lifted first, whatever state the test ended in.
  void TearDown() override {
    gNothrowGranted = -1;
    ReleaseAnalysis();
  }
  // Code at C000h-FFFFh: everything below it is external.
  static void ExternBelowC000() { ASSERT_EQ(InsertArea(&gExtern, 0x0000, 0xBFFF, vacuum), 1); }
};

TEST_F(RefsTest, RecordsStartWithTheirDefaultFlags) {
  Label* label = InitLabelRef(0xC123);
  Data* data = InitDataRef(0xC123);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ((Seen{label->addr, label->referenced, label->local}), (Seen{0xC123, true_, true_}));
  EXPECT_EQ((Seen{data->addr, data->referenced, data->local}), (Seen{0xC123, false_, true_}));
  // These records were never put in a tree, so the test still owns them and ReleaseAnalysis would
  // not reach them.
  delete label;
  delete data;
}

TEST_F(RefsTest, ComparisonsOrderAddressesAsUnsigned16Bit) {
  struct Case {
    std::uint16_t first, second;
    int sign;
  };
  // The pairs catch 16-bit signed arithmetic: 0x0000 - 0xFFFF is -65535, which cut to 16 bits
  // becomes 1, the wrong sign; and 0x8000 read as signed is -32768, below 0x7FFF.
  const Case cases[] = {
      {0x0000, 0xFFFF, -1}, {0xFFFF, 0x0000, 1}, {0x7FFF, 0x8000, -1},
      {0x8000, 0x7FFF, 1},  {0x1234, 0x1234, 0}, {0x0000, 0x0000, 0},
  };
  // Reduces a result to -1, 0 or 1, since only the sign of a comparison matters: 5 gives 1 - 0 =
  // 1, and -5 gives 0 - 1 = -1.
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " vs " << c.second);
    Label l1{c.first, true_, true_}, l2{c.second, true_, true_};
    Data d1{c.first, false_, true_}, d2{c.second, false_, true_};
    EXPECT_EQ(sign(CmpAddrRef(&l1, &l2)), c.sign);
    // This comparison takes a bare address as its first argument, so a label can be looked up
    // without building a record for the key.
    EXPECT_EQ(sign(CmpAddrRef2(&c.first, &l2)), c.sign);
    EXPECT_EQ(sign(CmpDataRef(&d1, &d2)), c.sign);
  }
}

TEST_F(RefsTest, RepeatedStoresKeepOneRecordAndMarkItReferenced) {
  struct Case {
    bool code;
    int stores;
    truefalse referenced;
  };
  // A code reference counts as referenced from its first store, a data reference only from its
  // second.
  const Case cases[] = {
      {true, 1, true_}, {true, 3, true_},
      {false, 1, false_}, {false, 2, true_}, {false, 3, true_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.code ? "code" : "data") << " x" << c.stores);
    for (int i = 0; i < c.stores; ++i) c.code ? StoreAddrRef(0x4000) : StoreDataRef(0x4000);
    std::vector<Seen> seen = c.code ? Walk<Label>(gLabelRef) : Walk<Data>(gDataRef);
    EXPECT_EQ(seen, (std::vector<Seen>{{0x4000, c.referenced, true_}}));
    // Without this the case of two data stores would start with the record left by the case
    // before, and would pass after a single store.
    ReleaseAnalysis();
  }
}

TEST_F(RefsTest, AddressesInExternalAreasAreNotLocal) {
  ExternBelowC000();
  struct Case {
    std::uint16_t addr;
    truefalse local;
  };
  // BFFF is the last external address and C000 the first local one. The addresses must stay
  // ascending, because the expected lists built from them are compared with in-order walks.
  const Case cases[] = {{0x0038, false_}, {0xBFFF, false_}, {0xC000, true_}, {0xC010, true_}};
  for (const Case& c : cases) {
    StoreAddrRef(c.addr);
    StoreDataRef(c.addr);
  }
  std::vector<Seen> labels, data;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.addr);
    EXPECT_EQ(LocalLabel(c.addr), c.local);
    labels.push_back({c.addr, true_, c.local});
    data.push_back({c.addr, false_, c.local});
  }
  EXPECT_EQ(Walk<Label>(gLabelRef), labels);
  EXPECT_EQ(Walk<Data>(gDataRef), data);
}

TEST_F(RefsTest, LocalLabelNeedsACodeReference) {
  // Three ways to get false: nothing stored, only a data reference at the address, and a code
  // reference at the neighbouring address alone.
  EXPECT_EQ(LocalLabel(0xC010), false_);
  StoreDataRef(0xC010);
  EXPECT_EQ(LocalLabel(0xC010), false_);
  StoreAddrRef(0xC011);
  EXPECT_EQ(LocalLabel(0xC010), false_);
  EXPECT_EQ(LocalLabel(0xC011), true_);
}

TEST_F(RefsTest, ExistingRecordKeepsItsLocalFlag) {
  for (bool externFirst : {true, false}) {
    SCOPED_TRACE(externFirst ? "external, then local" : "local, then external");
    // The flag is settled by the areas in force at the first store; the second store, made after
    // the areas have changed, must not work it out again.
    truefalse local = externFirst ? false_ : true_;
    if (externFirst) ExternBelowC000();
    StoreAddrRef(0x0038);
    StoreDataRef(0x0038);
    if (externFirst) {
      DeleteAreas(gExtern);
      gExtern = nullptr;
    } else {
      ExternBelowC000();
    }
    StoreAddrRef(0x0038);
    StoreDataRef(0x0038);
    EXPECT_EQ(Walk<Label>(gLabelRef), (std::vector<Seen>{{0x0038, true_, local}}));
    // The data record is now referenced because it was met twice, while its local flag is still
    // that of the first store.
    EXPECT_EQ(Walk<Data>(gDataRef), (std::vector<Seen>{{0x0038, true_, local}}));
    EXPECT_EQ(LocalLabel(0x0038), local);
    ReleaseAnalysis();
  }
}

TEST_F(RefsTest, TreesWalkInAscendingAddressOrder) {
  // Stored out of order and on both sides of 0x8000: a signed comparison would walk 0x8000 and
  // 0xF000 before 0x0000.
  const std::uint16_t stored[] = {0xF000, 0x0010, 0x8000, 0xFFFF, 0x0000, 0x7FFF};
  for (std::uint16_t a : stored) {
    StoreAddrRef(a);
    StoreDataRef(a);
  }
  std::vector<Seen> labels, data;
  for (std::uint16_t a : {0x0000, 0x0010, 0x7FFF, 0x8000, 0xF000, 0xFFFF}) {
    labels.push_back({a, true_, true_});
    data.push_back({a, false_, true_});
  }
  EXPECT_EQ(Walk<Label>(gLabelRef), labels);
  EXPECT_EQ(Walk<Data>(gDataRef), data);
  for (std::uint16_t a : stored) {
    SCOPED_TRACE(testing::Message() << std::hex << a);
    const Label* l = static_cast<const Label*>(find(gLabelRef, &a, CmpAddrRef2));
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->addr, a);
    // CmpDataRef compares two records, so the address has to be wrapped in a Data to serve as the
    // key.
    Data key{a, false_, true_};
    const Data* d = static_cast<const Data*>(find(gDataRef, &key, CmpDataRef));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->addr, a);
  }
}

TEST_F(RefsTest, StackIsLastInFirstOutWithoutDeduplication) {
  // 0x2000 twice shows that duplicates are kept, and 0x0000 that zero is an ordinary item, which
  // is why the loop below tests empty() and not the popped value.
  const std::uint16_t pushed[] = {0x1000, 0x2000, 0x2000, 0x0000, 0xFFFF};
  for (std::uint16_t a : pushed) PushItem(a, &gParseAddress);
  std::vector<std::uint16_t> popped;
  while (!gParseAddress.empty()) popped.push_back(PopItem(&gParseAddress));
  EXPECT_EQ(popped, (std::vector<std::uint16_t>{0xFFFF, 0x0000, 0x2000, 0x2000, 0x1000}));
}

TEST_F(RefsTest, StackOnAnotherTop) {
  PrsAddrStack top;
  PushItem(0x1000, &top);
  PushItem(0x2000, &top);
  EXPECT_TRUE(gParseAddress.empty());
  EXPECT_EQ(PopItem(&top), 0x2000);
  EXPECT_EQ(PopItem(&top), 0x1000);
  EXPECT_TRUE(top.empty());
}

// Running out of memory loses the one reference or address and says so; what
// was stored before stays as it was.
TEST_F(RefsTest, NoRoomLosesOnlyTheNewEntry) {
  struct Case {
    const char* what;
    void (*operation)();
  };
  const Case cases[] = {
      {"code reference", [] { StoreAddrRef(0x4000); }},
      {"data reference", [] { StoreDataRef(0x5000); }},
      {"stack item",
       [] {
         gParseAddress.shrink_to_fit();  // the next push must grow it
         // The stack grows through throwing new, which gNothrowGranted does not govern, so it has
         // its own switch, on only for this push.
         gThrowingFails = true;
         PushItem(0x4000, &gParseAddress);
         gThrowingFails = false;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StoreAddrRef(0x3000);
    StoreDataRef(0x3000);
    StoreDataRef(0x4000);  // met once
    PushItem(0x3000, &gParseAddress);
    // Taken before memory is cut off, as the state that the failed operation must leave untouched.
    std::vector<Seen> labels = Walk<Label>(gLabelRef), data = Walk<Data>(gDataRef);

    testing::internal::CaptureStdout();
    gNothrowGranted = 0;
    c.operation();
    gNothrowGranted = -1;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No room\n");

    EXPECT_EQ(Walk<Label>(gLabelRef), labels);
    EXPECT_EQ(Walk<Data>(gDataRef), data);
    // The braces make a stack holding the one address 0x3000, the item pushed before the failure.
    EXPECT_EQ(gParseAddress, PrsAddrStack{0x3000});
    ReleaseAnalysis();
  }
}

// An address met again needs no memory: with none left, a second store
// still marks the data reference referenced, and nothing is lost.
TEST_F(RefsTest, AnAddressMetAgainNeedsNoRoom) {
  StoreAddrRef(0x3000);
  StoreDataRef(0x4000);
  testing::internal::CaptureStdout();
  // With nothing granted, a store that allocated before looking for an existing record would print
  // "No room" here.
  gNothrowGranted = 0;
  StoreAddrRef(0x3000);
  StoreDataRef(0x4000);
  gNothrowGranted = -1;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Walk<Label>(gLabelRef), (std::vector<Seen>{{0x3000, true_, true_}}));
  EXPECT_EQ(Walk<Data>(gDataRef), (std::vector<Seen>{{0x4000, true_, true_}}));
}

TEST_F(RefsTest, NoRoomForTheTreeNodeReleasesTheRecord) {
  int before = gNothrowCalls;
  StoreAddrRef(0x1111);
  // Storing a new address must make at least two nothrow allocations, record and node; otherwise a
  // grant of one could not make the node alone fail.
  if (gNothrowCalls - before < 2) GTEST_SKIP() << "tree nodes do not come from nothrow new";
  for (bool code : {true, false}) {
    SCOPED_TRACE(code ? "code reference" : "data reference");
    testing::internal::CaptureStdout();
    gNothrowGranted = 1;  // the record, but not its node
    code ? StoreAddrRef(0x2222) : StoreDataRef(0x2222);
    gNothrowGranted = -1;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "No room\n");
    EXPECT_EQ(Walk<Label>(gLabelRef), (std::vector<Seen>{{0x1111, true_, true_}}));
    // Empty in both rounds, since the only data store attempted is the one that fails.
    EXPECT_EQ(Walk<Data>(gDataRef), std::vector<Seen>{});
  }
}

}  // namespace
