/*
 * Keeps objects sorted by unique key, with insert and erase first changing the links and then
 * recolouring and rotating until the tree is balanced again. The rotations and erase go through
 * replace_child, which also keeps fRoot right. The map does not own its objects: each must stay
 * alive, at the same address and with an unchanged key while it is linked. One set of links serves
 * one map at a time.
 */
#pragma once
// An ordered map whose red-black tree nodes live inside the mapped objects, so that
// inserting and erasing never allocate. Traits give the key of an object:
//   struct Traits { typedef K key_type; static K key(const Node&); };  K has operator<.
#include <cstddef>
#include <utility>

template <class Node>
struct inplace_map_node {
  Node* fLeft = nullptr;
  Node* fRight = nullptr;
  Node* fParent = nullptr;
  bool fRed = false;
};

template <class Node, class Traits>
class inplace_map {
 public:
  typedef typename Traits::key_type key_type;

  inplace_map() = default;
  // A copy would share nodes whose links can describe only one tree.
  inplace_map(const inplace_map&) = delete;
  inplace_map& operator=(const inplace_map&) = delete;

  std::size_t size() const { return fCount; }
  bool empty() const { return fCount == 0; }
  Node* root() const { return fRoot; }

  // The first node whose key is not less than k, or null.
  Node* lower_bound(const key_type& k) const {
    // Remembers the last node where the search turned left. With keys 10, 20, 30 and k = 15 it
    // notes 20, goes to 10, turns right into nothing and returns 20.
    Node* result = nullptr;
    for (Node* n = fRoot; n;) {
      if (Traits::key(*n) < k) {
        n = n->fRight;
      } else {
        result = n;
        n = n->fLeft;
      }
    }
    return result;
  }

  Node* find(const key_type& k) const {
    Node* n = lower_bound(k);
    // The node found is not less than k, so the keys are equal when k is not less either.
    return n && !(k < Traits::key(*n)) ? n : nullptr;
  }

  // In-order successor, or null.
  static Node* next(Node* n) {
    if (n->fRight) {
      n = n->fRight;
      while (n->fLeft) n = n->fLeft;
      return n;
    }
    // With no right subtree, the successor is the first ancestor reached from its left side;
    // climbing past the root gives null.
    Node* p = n->fParent;
    while (p && n == p->fRight) {
      n = p;
      p = p->fParent;
    }
    return p;
  }

  // Links z in; false (and nothing changed) when its key is already present.
  bool insert(Node* z) {
    Node* parent = nullptr;
    // Points at the pointer to fill, either fRoot or a child link, so an empty tree needs no
    // special case.
    Node** link = &fRoot;
    const key_type k = Traits::key(*z);
    while (*link) {
      parent = *link;
      if (k < Traits::key(*parent))
        link = &parent->fLeft;
      else if (Traits::key(*parent) < k)
        link = &parent->fRight;
      else
        return false;
    }
    z->fParent = parent;
    z->fLeft = z->fRight = nullptr;
    // A red leaf leaves the number of black nodes on every path unchanged; only a red parent
    // remains to be repaired.
    z->fRed = true;
    *link = z;
    ++fCount;
    _rebalance(z);
    return true;
  }

  // Unlinks z, which must be in this map.
  void erase(Node* z) {
    _rebalance_for_erase(z);
    z->fLeft = z->fRight = z->fParent = nullptr;
    --fCount;
  }

 private:
  // Changes the downward link only; callers set the child's fParent themselves.
  void replace_child(Node* parent, Node* old, Node* child) {
    if (!parent)
      fRoot = child;
    else if (parent->fLeft == old)
      parent->fLeft = child;
    else
      parent->fRight = child;
  }

  // Needs a right child. The subtree between x and y changes parent, which keeps the key order.
  void rotate_left(Node* x) {
    Node* y = x->fRight;
    x->fRight = y->fLeft;
    if (y->fLeft) y->fLeft->fParent = x;
    y->fParent = x->fParent;
    replace_child(x->fParent, x, y);
    y->fLeft = x;
    x->fParent = y;
  }

  void rotate_right(Node* x) {
    Node* y = x->fLeft;
    x->fLeft = y->fRight;
    if (y->fRight) y->fRight->fParent = x;
    y->fParent = x->fParent;
    replace_child(x->fParent, x, y);
    y->fRight = x;
    x->fParent = y;
  }

  static bool red(const Node* n) { return n && n->fRed; }

  // Restores the red-black properties after z was linked in as a red leaf.
  void _rebalance(Node* z) {
    while (z != fRoot && z->fParent->fRed) {
      Node* p = z->fParent;
      // Never null here: the root is black, so a red parent has a parent.
      Node* g = p->fParent;
      if (p == g->fLeft) {
        Node* u = g->fRight;
        // With a red uncle, recolouring is enough, but it may put two reds in a row two levels
        // higher, so the loop goes on from there.
        if (red(u)) {
          p->fRed = u->fRed = false;
          g->fRed = true;
          z = g;
        } else {
          // An inner grandchild is first rotated to the outside; otherwise the rotation of g would
          // leave the two reds adjacent.
          if (z == p->fRight) {
            z = p;
            rotate_left(z);
            p = z->fParent;
          }
          p->fRed = false;
          g->fRed = true;
          rotate_right(g);
        }
      } else {
        Node* u = g->fLeft;
        if (red(u)) {
          p->fRed = u->fRed = false;
          g->fRed = true;
          z = g;
        } else {
          if (z == p->fLeft) {
            z = p;
            rotate_right(z);
            p = z->fParent;
          }
          // Inserting 1, 2, 3 ends here: 2 turns black, 1 turns red, and the rotation makes 2 the
          // root over two red children.
          p->fRed = false;
          g->fRed = true;
          rotate_left(g);
        }
      }
    }
    fRoot->fRed = false;
  }

  // Unlinks z (putting its in-order successor in its place when it has two
  // children, the two exchanging colours) and restores the red-black properties.
  void _rebalance_for_erase(Node* z) {
    Node* y = z;
    Node* x;
    // Tracked separately because x may be null and then has no parent link to follow.
    Node* xParent;
    if (z->fLeft && z->fRight) {
      y = z->fRight;
      while (y->fLeft) y = y->fLeft;
    }
    x = y->fLeft ? y->fLeft : y->fRight;
    bool removedRed;
    if (y != z) {
      z->fLeft->fParent = y;
      y->fLeft = z->fLeft;
      if (y != z->fRight) {
        xParent = y->fParent;
        if (x) x->fParent = y->fParent;
        y->fParent->fLeft = x;
        y->fRight = z->fRight;
        z->fRight->fParent = y;
      } else {
        // When the successor is z's own right child it keeps its right subtree, so x stays below
        // y.
        xParent = y;
      }
      replace_child(z->fParent, z, y);
      y->fParent = z->fParent;
      // y takes over z's colour, so z now holds the colour that is lost from y's old place.
      std::swap(y->fRed, z->fRed);
      removedRed = z->fRed;
    } else {
      xParent = y->fParent;
      if (x) x->fParent = y->fParent;
      replace_child(z->fParent, z, x);
      removedRed = z->fRed;
    }
    // Losing a red node changes no black count; losing a black one leaves the paths through x one
    // short, which the loop repairs.
    if (removedRed) return;
    while (x != fRoot && !red(x)) {
      if (x == xParent->fLeft) {
        Node* w = xParent->fRight;
        // A red sibling is rotated up first, so that the cases below can count on a black one.
        if (w->fRed) {
          w->fRed = false;
          xParent->fRed = true;
          rotate_left(xParent);
          w = xParent->fRight;
        }
        if (!red(w->fLeft) && !red(w->fRight)) {
          // Takes one black from the sibling's side too and passes the shortage up to the parent.
          // A red parent ends the loop and is blackened at the end.
          w->fRed = true;
          x = xParent;
          xParent = xParent->fParent;
        } else {
          // The last rotation needs the red child on the side away from x, so a red near child is
          // moved there.
          if (!red(w->fRight)) {
            w->fLeft->fRed = false;
            w->fRed = true;
            rotate_right(w);
            w = xParent->fRight;
          }
          w->fRed = xParent->fRed;
          xParent->fRed = false;
          if (w->fRight) w->fRight->fRed = false;
          rotate_left(xParent);
          break;
        }
      } else {
        Node* w = xParent->fLeft;
        if (w->fRed) {
          w->fRed = false;
          xParent->fRed = true;
          rotate_right(xParent);
          w = xParent->fLeft;
        }
        if (!red(w->fLeft) && !red(w->fRight)) {
          w->fRed = true;
          x = xParent;
          xParent = xParent->fParent;
        } else {
          if (!red(w->fLeft)) {
            w->fRight->fRed = false;
            w->fRed = true;
            rotate_left(w);
            w = xParent->fLeft;
          }
          w->fRed = xParent->fRed;
          xParent->fRed = false;
          if (w->fLeft) w->fLeft->fRed = false;
          rotate_right(xParent);
          break;
        }
      }
    }
    // Blackening a red x makes up for the missing black node. x is null when the last node was
    // erased or a rotation settled the shortage.
    if (x) x->fRed = false;
  }

  Node* fRoot = nullptr;
  std::size_t fCount = 0;
};
