// The host side of the registry: hive files and test hooks.
#include <ce/registry_host.h>

#include "kernel/wide_text.h"
#include "registry/hive.h"
#include <ce/state_files.h>
#include "registry/key_limits.h"
#include "registry/reg_text.h"

namespace ce::registry {
namespace {

// Keys are walked as deep as the fragment goes, at most the registry's 512 levels.
void mergeKey(const Key& from, const std::shared_ptr<Key>& into) {
  for (const Value& v : from.values) {
    Value& to = into->values.findOrAdd(v.name);
    to.type = v.type;
    to.data = v.data;
  }
  for (const std::shared_ptr<Key>& child : from.children) {
    std::shared_ptr<Key> target = into->child(child->name);
    if (!target) target = into->addChild(child->name, into);
    mergeKey(*child, target);
  }
}

}  // namespace

// Reads and parses before taking the lock, so a fault in the file leaves the hive untouched and a
// slow read blocks no registry call.
bool load(const std::filesystem::path& file, std::string& error) {
  std::string text;
  if (!ce::files::readFile(file, "registry file", text, error)) return false;
  Roots roots = emptyRoots();
  if (!parseRegText(text, file.string(), roots, error)) return false;
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  replaceRoots(h, std::move(roots));
  return true;
}

bool merge(const std::filesystem::path& file, std::string& error) {
  std::string text;
  if (!ce::files::readFile(file, "registry fragment", text, error)) return false;
  Roots fragment = emptyRoots();
  if (!parseRegFragment(text, file.string(), fragment, error)) return false;
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  for (size_t root = 0; root < fragment.size(); ++root) mergeKey(*fragment[root], h.roots[root]);
  return persist(h, error);
}

// Does not write the file itself; the next persisted change does.
void persistTo(const std::filesystem::path& file) {
  if (!file.empty()) ce::files::removeStaleTemporaries(file);
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  h.persistFile = file;
}

bool save(const std::filesystem::path& file, std::string& error) {
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  return ce::files::writeFileAtomically(file, toRegText(h.roots), error);
}

std::string exportText() {
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  return toRegText(h.roots);
}

void clear() {
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  replaceRoots(h, emptyRoots());
}

// The path is relative to a root, so "Drivers\USB" is 2 levels deep.
std::string keyPathProblem(std::u16string_view path) {
  return keyLimitProblem(0, splitPath(path));
}

// Brings the path into the form that refused builds, folded and with single backslashes, so the
// two can be compared directly; an empty path lifts the refusal.
void refuseKey(std::u16string_view keyPath) {
  std::u16string path;
  for (auto part : splitPath(keyPath)) {
    if (!path.empty()) path += u'\\';
    path += ce::text::folded(part);
  }
  Hive& h = hive();
  std::lock_guard guard(h.lock);
  h.refusedKey = path;
}

}  // namespace ce::registry
