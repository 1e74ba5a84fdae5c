// The registry in memory: four root keys, each a tree of keys with values. One lock guards
// the whole tree. Names compare with simple case folding.
#pragma once
#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <windows.h>

#include "registry/value_list.h"

namespace ce::registry {

struct Key {
  std::u16string name;
  std::weak_ptr<Key> parent;
  std::vector<std::shared_ptr<Key>> children;  // ordered by folded name
  ValueList values;                            // in the order they were first set
  bool deleted = false;                        // gone from the tree; open handles fail

  std::shared_ptr<Key> child(std::u16string_view childName) const;
  std::shared_ptr<Key> addChild(std::u16string_view childName, const std::shared_ptr<Key>& self);
  void removeChild(const Key& childKey);
};

constexpr std::array<std::u16string_view, 4> kRootNames = {
    u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE", u"HKEY_USERS"};
constexpr size_t kLocalMachine = 2;

using Roots = std::array<std::shared_ptr<Key>, 4>;
Roots emptyRoots();

struct Hive {
  std::mutex lock;
  Roots roots = emptyRoots();
  std::filesystem::path persistFile;
  std::u16string refusedKey;  // folded path under HKEY_LOCAL_MACHINE, empty for none
};

Hive& hive();

// The parts of a key path: backslash separated, empty parts (a leading backslash) skipped.
std::vector<std::u16string_view> splitPath(std::u16string_view path);
// "Drivers\USB" of a key, relative to its root; `root` gets the root's index.
std::u16string pathOf(const Key& key, size_t* root = nullptr);
// How many levels below its root a key lies (0 for a root).
size_t depthOf(const Key& key);

// Take a key (not a root) and its subkeys out of the tree; they fail from now on.
void removeFromParent(Key& key);

// Replace the whole tree (load, clear); keys of the old tree fail from now on. Under lock.
void replaceRoots(Hive& h, Roots roots);

// Under lock: write the tree to the persist file, when one is set.
bool persist(Hive& h, std::string& error);

}  // namespace ce::registry
