#include "lines/text_set.h"

#include <algorithm>
#include <tuple>
#include <unordered_map>

namespace ce::cesim {

TextSet::TextSet(const std::vector<std::string>& texts) {
  // The trie as the texts build it: a child by its parent and byte, nodes numbered as made.
  std::unordered_map<uint64_t, int32_t> built;
  std::vector<int32_t> builtText{kNone};
  for (size_t i = 0; i < texts.size(); ++i) {
    int32_t node = 0;
    for (char c : texts[i]) {
      // Parent and byte share one key: node 3 with byte 0x41 gives 0x341. The cast to uint8_t
      // stops a negative char from spreading its sign over the node's bits.
      const uint64_t key = uint64_t(node) << 8 | uint8_t(c);
      auto [edge, added] = built.try_emplace(key, static_cast<int32_t>(builtText.size()));
      if (added) builtText.push_back(kNone);
      node = edge->second;
    }
    // A repeated text keeps its first index and is not counted again, so remaining_ counts
    // distinct texts.
    if (builtText[node] == kNone) {
      builtText[node] = static_cast<int32_t>(i);
      ++remaining_;
    }
  }
  std::vector<std::tuple<int32_t, uint8_t, int32_t>> edges;  // parent, byte, child
  edges.reserve(built.size());
  for (const auto& [key, child] : built)
    edges.emplace_back(static_cast<int32_t>(key >> 8), uint8_t(key & 0xFF), child);
  built.clear();
  std::sort(edges.begin(), edges.end());
  // Counts stored one place up become start offsets by summing: with four nodes, two edges from
  // node 0 and one from node 1, 0 2 1 0 0 turns into 0 2 3 3 3.
  std::vector<uint32_t> builtFirst(builtText.size() + 1, 0);
  for (const auto& edge : edges) ++builtFirst[std::get<0>(edge) + 1];
  for (size_t n = 0; n < builtText.size(); ++n) builtFirst[n + 1] += builtFirst[n];

  // Numbered again breadth first, so that a node's suffixes come before it.
  const size_t nodes = builtText.size();
  std::vector<int32_t> order{0};
  order.reserve(nodes);
  firstEdge_.assign(nodes + 1, 0);
  edgeByte_.reserve(edges.size());
  edgeChild_.reserve(edges.size());
  text_.assign(nodes, kNone);
  // The vector is both the queue and the map from new to old numbers. It grows while it is walked,
  // and its size before the push is the child's new number.
  for (size_t n = 0; n < order.size(); ++n) {
    const int32_t old = order[n];
    text_[n] = builtText[old];
    for (uint32_t e = builtFirst[old]; e < builtFirst[old + 1]; ++e) {
      edgeByte_.push_back(std::get<1>(edges[e]));
      edgeChild_.push_back(static_cast<int32_t>(order.size()));
      order.push_back(std::get<2>(edges[e]));
    }
    firstEdge_[n + 1] = static_cast<uint32_t>(edgeByte_.size());
  }

  fail_.assign(nodes, 0);
  dictionary_.assign(nodes, kNone);
  for (size_t n = 0; n < nodes; ++n) {
    for (uint32_t e = firstEdge_[n]; e < firstEdge_[n + 1]; ++e) {
      const int32_t c = edgeChild_[e];
      // Children of the root keep 0: looking up their byte from the root would find the child
      // itself and link it to itself.
      if (n != 0) {
        int32_t f = fail_[n];
        int32_t suffix = child(f, edgeByte_[e]);
        while (suffix == kNone && f != 0) {
          f = fail_[f];
          suffix = child(f, edgeByte_[e]);
        }
        fail_[c] = suffix == kNone ? 0 : suffix;
      }
      // With "he" and "she", the node for "she" fails to "he", which ends a text and is taken
      // directly. Otherwise the link of the shorter suffix, already set, is inherited.
      dictionary_[c] = text_[fail_[c]] != kNone ? fail_[c] : dictionary_[fail_[c]];
    }
  }
  done_.assign(nodes, false);
  textFound_.assign(texts.size(), false);
}

std::optional<size_t> TextSet::indexOf(std::string_view text) const {
  int32_t node = 0;
  for (char c : text) {
    node = child(node, uint8_t(c));
    if (node == kNone) return std::nullopt;
  }
  if (text_[node] == kNone) return std::nullopt;
  return static_cast<size_t>(text_[node]);
}

int32_t TextSet::child(int32_t node, uint8_t byte) const {
  const auto first = edgeByte_.begin() + firstEdge_[node];
  const auto last = edgeByte_.begin() + firstEdge_[node + 1];
  const auto at = std::lower_bound(first, last, byte);
  return at != last && *at == byte ? edgeChild_[at - edgeByte_.begin()] : kNone;
}

// The texts ending at `node` and at its suffixes. A node whose texts and suffixes' texts
// were all found is marked, so the walk stops there from then on.
void TextSet::report(int32_t node, const std::function<void(size_t)>& found) {
  walked_.clear();
  for (int32_t at = text_[node] != kNone ? node : dictionary_[node]; at != kNone && !done_[at];
       at = dictionary_[at]) {
    const auto text = static_cast<size_t>(text_[at]);
    if (!textFound_[text]) {
      textFound_[text] = true;
      --remaining_;
      if (found) found(text);
    }
    walked_.push_back(at);
  }
  for (int32_t at : walked_) done_[at] = true;
}

void TextSet::scan(std::string_view line, const std::function<void(size_t)>& found) {
  if (remaining_ == 0) return;
  // The empty text ends at the root, so it is found even in a line without bytes.
  report(0, found);
  int32_t node = 0;
  for (char c : line) {
    const uint8_t byte = uint8_t(c);
    int32_t next = child(node, byte);
    while (next == kNone && node != 0) {
      node = fail_[node];
      next = child(node, byte);
    }
    node = next == kNone ? 0 : next;
    report(node, found);
    if (remaining_ == 0) return;
  }
}

}  // namespace ce::cesim
