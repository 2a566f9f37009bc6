// The balanced tree: insertion and deletion with their rebalancing steps,
// lookup, the walks, and moving, copying and reordering whole trees.
#include "avltree/avltree.h"

#include <new>

namespace {

int HeightOf(const avlnode* n) { return n ? n->height : -1; }

// The step every changing operation takes at a link on its way back up.
// adjust is +1 after an insertion and -1 after a removal.
void Rebalance(avlnode** n, int adjust) {
  if (!*n) return;
  fixheight(*n);
  int d = difference(*n);
  if (d > 1) balanceleft(n, adjust);
  else if (d < -1) balanceright(n, adjust);
}

void AddHeight(avlnode* n, int amount) { n->height = static_cast<std::int16_t>(n->height + amount); }

}  // namespace

int difference(const avlnode* n) {
  if (!n) return 0;
  return HeightOf(n->left) - HeightOf(n->right);
}

void fixheight(avlnode* n) {
  int l = HeightOf(n->left);
  int r = HeightOf(n->right);
  n->height = static_cast<std::int16_t>((l > r ? l : r) + 1);
}

void rotateleft(avlnode** x) {
  avlnode* node = *x;
  if (!node || !node->right) return;
  avlnode* y = node->right;
  node->right = y->left;
  y->left = node;
  *x = y;
}

void rotateright(avlnode** x) {
  avlnode* node = *x;
  if (!node || !node->left) return;
  avlnode* y = node->left;
  node->left = y->right;
  y->right = node;
  *x = y;
}

// The heights are corrected by constants: the shape before each rotation is
// known exactly, so recomputing them is not needed.
void balanceleft(avlnode** n, int adjust) {
  int d = difference((*n)->left);
  if (d > 0) {
    rotateright(n);
    AddHeight((*n)->right, -2);
  } else if (d == 0) {
    rotateright(n);
    AddHeight(*n, -adjust);
    AddHeight((*n)->right, adjust);
  } else {
    rotateleft(&(*n)->left);
    rotateright(n);
    AddHeight(*n, 1);
    AddHeight((*n)->right, -2);
    AddHeight((*n)->left, -1);
  }
}

void balanceright(avlnode** n, int adjust) {
  int d = difference((*n)->right);
  if (d < 0) {
    rotateleft(n);
    AddHeight((*n)->left, -2);
  } else if (d == 0) {
    rotateleft(n);
    AddHeight(*n, -adjust);
    AddHeight((*n)->left, adjust);
  } else {
    rotateright(&(*n)->right);
    rotateleft(n);
    AddHeight(*n, 1);
    AddHeight((*n)->left, -2);
    AddHeight((*n)->right, -1);
  }
}

namespace {

// A tree of 2^32 records is less than 46 levels high.
constexpr int kMaxPath = 64;

// Hangs a new leaf for newdata at the empty link *link; false without a node.
bool AddLeaf(avlnode** link, void* newdata) {
  avlnode* node = new (std::nothrow) avlnode;
  if (!node) return false;
  node->height = 0;
  node->data = newdata;
  node->left = nullptr;
  node->right = nullptr;
  *link = node;
  return true;
}

// The way back up after a leaf was added below the links path[0..depth):
// each link is rebalanced in turn. Once a subtree is as high as it was, the
// links above it see nothing changed, so the walk stops there.
void RebalanceUp(avlnode** const* path, int depth) {
  while (depth > 0) {
    avlnode** link = path[--depth];
    const int before = (*link)->height;
    Rebalance(link, +1);
    if ((*link)->height == before) return;
  }
}

}  // namespace

bool insert(avlnode** p, void* newdata, avlcompare comp) {
  avlnode** path[kMaxPath];
  int depth = 0;
  while (*p) {
    path[depth++] = p;
    p = comp(newdata, (*p)->data) <= 0 ? &(*p)->left : &(*p)->right;
  }
  if (!AddLeaf(p, newdata)) return false;
  RebalanceUp(path, depth);
  return true;
}

void* find(avlnode* p, const void* key, avlcompare comp) {
  while (p) {
    const int c = comp(key, p->data);
    if (c == 0) return p->data;
    p = c < 0 ? p->left : p->right;
  }
  return nullptr;
}

void deletemin(avlnode** n, void** dataptr) {
  avlnode* node = *n;
  if (node->left) {
    deletemin(&node->left, dataptr);
  } else {
    *dataptr = node->data;
    *n = node->right;
    delete node;
  }
  Rebalance(n, -1);
}

void delete_(avlnode** n, const void* key, avlcompare comp, avlaction deletekey) {
  avlnode* node = *n;
  if (!node) return;
  int c = comp(key, node->data);
  if (c < 0) {
    delete_(&node->left, key, comp, deletekey);
  } else if (c > 0) {
    delete_(&node->right, key, comp, deletekey);
  } else if (node->left && node->right) {
    // The node stays in place and takes its in-order successor's record.
    void* successor = nullptr;
    deletemin(&node->right, &successor);
    deletekey(node->data);
    node->data = successor;
  } else {
    *n = node->right ? node->right : node->left;
    deletekey(node->data);
    delete node;
  }
  Rebalance(n, -1);
}

void deleteall(avlnode** p, avlaction deldata) {
  avlnode* node = *p;
  if (!node) return;
  deleteall(&node->left, deldata);
  deleteall(&node->right, deldata);
  deldata(node->data);
  delete node;
  *p = nullptr;
}

void inorder(avlnode* p, avlaction action) {
  if (!p) return;
  inorder(p->left, action);
  action(p->data);
  inorder(p->right, action);
}

// The root's record first, then each subtree in order.
void preorder(avlnode* p, avlaction action) {
  if (!p) return;
  action(p->data);
  inorder(p->left, action);
  inorder(p->right, action);
}

void move(avlnode** p, avlnode** newroot, avlcompare symcmp) {
  avlnode* node = *p;
  if (!node) return;
  move(&node->left, newroot, symcmp);
  move(&node->right, newroot, symcmp);
  insert(newroot, node->data, symcmp);
  delete node;
  *p = nullptr;
}

void copy(avlnode* p, avlnode** newroot, avlcompare symcmp, avlcreate create) {
  if (!p) return;
  copy(p->left, newroot, symcmp, create);
  copy(p->right, newroot, symcmp, create);
  void* record = create(p->data);
  if (record) insert(newroot, record, symcmp);
}

avlnode* reorder(avlnode* p, avlcompare symcmp) {
  avlnode* newroot = nullptr;
  move(&p, &newroot, symcmp);
  return newroot;
}
