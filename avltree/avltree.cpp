#include "avltree/avltree.h"
// stub
void insert(avlnode** p, void* d, avlcompare c) {
  if (!*p) { *p = new avlnode{0, d, nullptr, nullptr}; return; }
  insert(c(d, (*p)->data) <= 0 ? &(*p)->left : &(*p)->right, d, c);
}
void* find(avlnode* p, const void* k, avlcompare c) {
  while (p) { int r = c(k, p->data); if (!r) return p->data; p = r < 0 ? p->left : p->right; }
  return nullptr;
}
void delete_(avlnode**, const void*, avlcompare, avlaction) {}
void deleteall(avlnode** p, avlaction d) {
  if (!*p) return;
  deleteall(&(*p)->left, d); deleteall(&(*p)->right, d); d((*p)->data); delete *p; *p = nullptr;
}
void inorder(avlnode* p, avlaction a) { if (!p) return; inorder(p->left, a); a(p->data); inorder(p->right, a); }
void preorder(avlnode*, avlaction) {}
void move(avlnode**, avlnode**, avlcompare) {}
void copy(avlnode*, avlnode**, avlcompare, avlcreate) {}
avlnode* reorder(avlnode* p, avlcompare) { return p; }
int difference(const avlnode*) { return 0; }
void fixheight(avlnode*) {}
void rotateleft(avlnode**) {}
void rotateright(avlnode**) {}
void balanceleft(avlnode**, int) {}
void balanceright(avlnode**, int) {}
void deletemin(avlnode**, void**) {}
