/*
 * Builds a tree from keys that arrive in any order. child finds or makes a key through an index on
 * parent and folded name, and appends a new one unsorted; finish then puts each child list in the
 * folded order that Key requires.
 */
#include "registry/tree_builder.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "kernel/wide_text.h"

namespace ce::registry {

size_t TreeBuilder::ChildNameHash::operator()(const ChildName& c) const {
  return std::hash<std::u16string>()(c.folded) * 31 + std::hash<const Key*>()(c.parent);
}

std::shared_ptr<Key> TreeBuilder::child(const std::shared_ptr<Key>& parent,
                                        std::u16string_view name) {
  auto [at, added] = children_.try_emplace(ChildName{parent.get(), ce::text::folded(name)});
  if (added) {
    at->second = std::make_shared<Key>();
    at->second->name = std::u16string(name);
    at->second->parent = parent;
    parent->children.push_back(at->second);
  }
  return at->second;
}

Roots TreeBuilder::finish() {
  std::vector<Key*> pending;
  for (auto& root : roots_) pending.push_back(root.get());
  while (!pending.empty()) {
    Key* key = pending.back();
    pending.pop_back();
    std::sort(key->children.begin(), key->children.end(), [](const auto& a, const auto& b) {
      return ce::text::compareFolded(a->name, b->name) < 0;
    });
    for (auto& c : key->children) pending.push_back(c.get());
  }
  // The index shares ownership of the keys, so it is emptied before the tree is handed over; the
  // builder starts again with empty roots.
  children_.clear();
  return std::exchange(roots_, emptyRoots());
}

}  // namespace ce::registry
