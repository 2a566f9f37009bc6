// A height-balanced (AVL) binary search tree over opaque records.
//
// The tree never looks into a record: ordering comes from a caller-supplied
// comparison (called with the new record or search key first and a node's
// record second), and records are released only through caller-supplied
// functions. A null root is the empty tree; operations that may change a
// root or subtree link take the address of that link.
#ifndef CORVANE_AVLTREE_AVLTREE_H
#define CORVANE_AVLTREE_AVLTREE_H

#include <cstdint>

struct avlnode {
  std::int16_t height;  // 0 for a leaf; an empty subtree counts as -1
  void* data;
  avlnode* left;        // records ordering before or equal to this one
  avlnode* right;       // records ordering after this one
};
using avltree = avlnode;

using avlcompare = int (*)(const void* first, const void* second);
using avlaction = void (*)(void* record);
using avlcreate = void* (*)(const void* record);

// Equal records go to the left. True when the record was entered; false when
// no node could be allocated: the tree is then unchanged and the record stays
// with the caller.
bool insert(avlnode** p, void* newdata, avlcompare comp);
// The equal record nearest the root, or null.
void* find(avlnode* p, const void* key, avlcompare comp);
// "delete" is reserved in C++; this is the tree's delete operation.
void delete_(avlnode** n, const void* key, avlcompare comp, avlaction deletekey);
void deleteall(avlnode** p, avlaction deldata);
void inorder(avlnode* p, avlaction action);
// The root's record first, then each subtree walked in order.
void preorder(avlnode* p, avlaction action);
// Moves every record into the tree at newroot; the source ends empty.
void move(avlnode** p, avlnode** newroot, avlcompare symcmp);
void copy(avlnode* p, avlnode** newroot, avlcompare symcmp, avlcreate create);
// Rebuilds the tree under symcmp and returns the new root; the old nodes
// are released, so the caller replaces its root pointer with the result.
avlnode* reorder(avlnode* p, avlcompare symcmp);

// Building blocks, public so that they can be tested on their own.
int difference(const avlnode* n);
void fixheight(avlnode* n);
void rotateleft(avlnode** x);
void rotateright(avlnode** x);
void balanceleft(avlnode** n, int adjust);
void balanceright(avlnode** n, int adjust);
void deletemin(avlnode** n, void** dataptr);

#endif
