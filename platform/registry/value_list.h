// A key's values in the order they were first set, found by name (simple case folding)
// through an index, so that finding or setting one does not look at the others.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <windows.h>

namespace ce::registry {

struct Value {
  std::u16string name;
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

class ValueList {
 public:
  Value* find(std::u16string_view name);
  // The value of this name; a new one (REG_NONE, no data) after the others when there is none.
  Value& findOrAdd(std::u16string_view name);
  // False when there is no value of this name.
  bool erase(std::u16string_view name);

  size_t size() const { return values_.size(); }
  bool empty() const { return values_.empty(); }
  const Value& operator[](size_t position) const { return values_[position]; }
  std::vector<Value>::const_iterator begin() const { return values_.begin(); }
  std::vector<Value>::const_iterator end() const { return values_.end(); }

 private:
  std::vector<Value> values_;
  std::unordered_map<std::u16string, size_t> positions_;  // by folded name
};

}  // namespace ce::registry
