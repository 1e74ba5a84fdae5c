// A registry tree built from keys named in any order, as a hive file names them. Each key is
// found among its parent's children through one hash index, and every key's children are
// put in their order once, at the end: n keys cost n log n, where putting each into its
// sorted place as it comes would cost n squared.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "registry/hive.h"

namespace ce::registry {

class TreeBuilder {
 public:
  const std::shared_ptr<Key>& root(size_t index) const { return roots_[index]; }
  // The child of this name, added when there is none yet.
  std::shared_ptr<Key> child(const std::shared_ptr<Key>& parent, std::u16string_view name);
  // The tree, every key's children in order; the builder is left empty.
  Roots finish();

 private:
  struct ChildName {
    const Key* parent;
    std::u16string folded;
    bool operator==(const ChildName&) const = default;
  };
  struct ChildNameHash {
    size_t operator()(const ChildName& c) const;
  };

  Roots roots_ = emptyRoots();
  std::unordered_map<ChildName, std::shared_ptr<Key>, ChildNameHash> children_;
};

}  // namespace ce::registry
