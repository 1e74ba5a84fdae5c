// Which of many texts a line contains, found in one pass over the line whatever their
// number (an Aho-Corasick automaton over the texts' bytes).
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ce::cesim {

class TextSet {
 public:
  // A text is known by its index in `texts`, one given twice by its first; the empty text
  // is contained in every line.
  explicit TextSet(const std::vector<std::string>& texts);

  // Calls `found` (when given) with the index of every text that `line` contains and no
  // earlier line did. Costs the line's length plus what is found, and nothing once all were
  // found.
  void scan(std::string_view line, const std::function<void(size_t text)>& found = {});
  // The index of `text`, or nullopt when it is not one of the set's.
  std::optional<size_t> indexOf(std::string_view text) const;
  // Whether a line scanned so far contained the text of this index (as indexOf gives it).
  bool seen(size_t text) const { return textFound_[text]; }

 private:
  static constexpr int32_t kNone = -1;
  int32_t child(int32_t node, uint8_t byte) const;
  void report(int32_t node, const std::function<void(size_t)>& found);

  // The trie, its nodes numbered breadth first: node n's children are the edges
  // firstEdge_[n] .. firstEdge_[n + 1], sorted by byte.
  std::vector<uint32_t> firstEdge_;
  std::vector<uint8_t> edgeByte_;
  std::vector<int32_t> edgeChild_;
  std::vector<int32_t> fail_;        // the longest proper suffix that is a node
  std::vector<int32_t> dictionary_;  // the longest proper suffix that ends a text
  std::vector<int32_t> text_;        // the text ending at the node, or kNone
  std::vector<bool> done_;           // every text ending here or in its suffixes was found
  std::vector<bool> textFound_;
  std::vector<int32_t> walked_;  // scratch of report()
  size_t remaining_ = 0;
};

}  // namespace ce::cesim
