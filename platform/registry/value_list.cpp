/*
 * Keeps the values in a vector and, beside it, a map from folded name to vector position; adding
 * and erasing change both together, so that a position taken from the map is a valid index.
 */
#include "registry/value_list.h"

#include "kernel/wide_text.h"

namespace ce::registry {

Value* ValueList::find(std::u16string_view name) {
  auto at = positions_.find(ce::text::folded(name));
  return at == positions_.end() ? nullptr : &values_[at->second];
}

Value& ValueList::findOrAdd(std::u16string_view name) {
  auto [at, added] = positions_.try_emplace(ce::text::folded(name), values_.size());
  if (added) values_.push_back(Value{std::u16string(name), REG_NONE, {}});
  return values_[at->second];
}

bool ValueList::erase(std::u16string_view name) {
  auto at = positions_.find(ce::text::folded(name));
  if (at == positions_.end()) return false;
  const size_t position = at->second;
  positions_.erase(at);
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
  // Each value after the erased one has moved down by one: erasing position 1 of 4 turns positions
  // 2 and 3 into 1 and 2.
  for (size_t later = position; later < values_.size(); ++later) {
    positions_[ce::text::folded(values_[later].name)] = later;
  }
  return true;
}

}  // namespace ce::registry
