/*
 * The registry is held in memory as a tree of keys under a fixed set of named roots. A key owns
 * its children through shared pointers and reaches its parent through a link that does not keep
 * the parent alive. Removing a key or replacing the roots detaches it from the tree but also marks
 * the whole subtree deleted, since open handles may still hold those keys. Persisting writes the
 * full tree as text to one file.
 */
#include "registry/hive.h"

#include <algorithm>

#include "kernel/wide_text.h"
#include <ce/state_files.h>
#include "registry/reg_text.h"

namespace ce::registry {
namespace {

// Open handles to these keys fail from now on (ERROR_KEY_DELETED).
void markDeleted(Key& key) {
  // An explicit stack replaces recursion, so deep trees cannot exhaust the thread's stack.
  std::vector<Key*> pending{&key};
  while (!pending.empty()) {
    Key* at = pending.back();
    pending.pop_back();
    at->deleted = true;
    for (auto& child : at->children) pending.push_back(child.get());
  }
}

// The first child whose folded name is not below `name`: children are kept in that order.
auto firstNotBelow(const std::vector<std::shared_ptr<Key>>& children, std::u16string_view name) {
  return std::lower_bound(children.begin(), children.end(), name, [](const auto& c, auto n) {
    return ce::text::compareFolded(c->name, n) < 0;
  });
}

}  // namespace

std::shared_ptr<Key> Key::child(std::u16string_view childName) const {
  auto at = firstNotBelow(children, childName);
  // The search may land on the next larger name, so equality is checked as well.
  return at != children.end() && ce::text::equalFolded((*at)->name, childName) ? *at : nullptr;
}

// The self argument must be the pointer that owns this key, as it becomes the child's parent link.
// No check is made for an existing child of the same name.
std::shared_ptr<Key> Key::addChild(std::u16string_view childName,
                                   const std::shared_ptr<Key>& self) {
  auto created = std::make_shared<Key>();
  created->name = std::u16string(childName);
  created->parent = self;
  children.insert(firstNotBelow(children, childName), created);
  return created;
}

void Key::removeChild(const Key& childKey) {
  auto at = firstNotBelow(children, childKey.name);
  // Identity is compared, not just the name, so a different key that now bears the name stays.
  if (at != children.end() && at->get() == &childKey) children.erase(at);
}

Roots emptyRoots() {
  Roots roots;
  for (size_t i = 0; i < roots.size(); ++i) {
    roots[i] = std::make_shared<Key>();
    roots[i]->name = std::u16string(kRootNames[i]);
  }
  return roots;
}

Hive& hive() {
  // Never destroyed: detached platform threads and handles released at exit still use it.
  static Hive& h = *new Hive;
  return h;
}

// Empty parts are dropped: "\A\\B\" gives "A" and "B". The parts point into path, which must
// outlive them.
std::vector<std::u16string_view> splitPath(std::u16string_view path) {
  std::vector<std::u16string_view> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The root's name is left out of the result, so a root itself gives an empty path. The index
// stored in root equals the number of root names when the topmost key is not one of them.
std::u16string pathOf(const Key& key, size_t* root) {
  std::vector<const Key*> chain;
  const Key* at = &key;
  std::shared_ptr<Key> holder;
  while (true) {
    // Holding the parent keeps it alive while at points to it.
    holder = at->parent.lock();
    if (!holder) break;
    chain.push_back(at);
    at = holder.get();
  }
  if (root) {
    auto it = std::find(kRootNames.begin(), kRootNames.end(), at->name);
    *root = static_cast<size_t>(it - kRootNames.begin());
  }
  std::u16string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += u'\\';
    path += (*it)->name;
  }
  return path;
}

size_t depthOf(const Key& key) {
  size_t depth = 0;
  for (auto at = key.parent.lock(); at; at = at->parent.lock()) ++depth;
  return depth;
}

void removeFromParent(Key& key) {
  // The caller needs its own reference to the key, because this may release the tree's last one
  // before markDeleted uses it.
  if (auto parent = key.parent.lock()) parent->removeChild(key);
  markDeleted(key);
}

void replaceRoots(Hive& h, Roots roots) {
  // The old keys are marked while the tree still holds them.
  for (auto& root : h.roots) markDeleted(*root);
  h.roots = std::move(roots);
}

bool persist(Hive& h, std::string& error) {
  // With no file set, the hive lives in memory only and this counts as success.
  if (h.persistFile.empty()) return true;
  return ce::files::writeFileAtomically(h.persistFile, toRegText(h.roots), error);
}

}  // namespace ce::registry
