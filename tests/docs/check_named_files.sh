#!/usr/bin/env bash
# A README's account of its folder's files, against the folder: every source file of the
# folder (each .cpp, and each .h without a .cpp beside it) is named in the README, and every
# file the README names (`name.cpp`, `dir/name.h`, a pattern like `*_lines.cpp`) exists.
# A name may be a file's path in the folder, the end of it, or its file name; a path may also
# name a file elsewhere in the tree (`ce/input_queue.h`).
# Usage: check_named_files.sh SOURCE_DIR FOLDER README (FOLDER and README relative to SOURCE_DIR)
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: check_named_files.sh SOURCE_DIR FOLDER README" >&2
  exit 2
fi
cd "$1"
folder=$2
readme=$3

# shellcheck disable=SC2016 # the backquotes are Markdown's, not an expansion
mapfile -t named < <(grep -o '`[^` ]*\.\(cpp\|h\)`' "$readme" | tr -d '`' | sort -u)
mapfile -t files < <(cd "$folder" && find . -name '*.cpp' -o -name '*.h' | sed 's|^\./||' | sort)
units=()
for f in "${files[@]}"; do
  [[ "$f" == *.h && -f "$folder/${f%.h}.cpp" ]] || units+=("$f")
done

# Whether `name` names the file at `path` (relative to the folder).
names() {
  local name=$1 path=$2
  # shellcheck disable=SC2053 # a name may be a pattern
  [[ "$path" == $name || "$path" == */$name || "${path##*/}" == $name ]]
}

failed=0
for unit in "${units[@]}"; do
  found=0
  for name in "${named[@]}"; do
    if names "$name" "$unit"; then found=1 && break; fi
  done
  if [ $found -eq 0 ]; then
    echo "$readme: expected $folder/$unit to be named (it is a file of the folder)"
    failed=$((failed + 1))
  fi
done
for name in "${named[@]}"; do
  found=0
  for f in "${files[@]}"; do
    if names "$name" "$f"; then found=1 && break; fi
  done
  # A platform header and the like, named by a path from outside the folder.
  if [ $found -eq 0 ] && [[ "$name" == */* && "$name" != *'*'* ]] &&
    [ -n "$(find . \( -path ./.git -o -path "./build*" \) -prune -o -path "*/$name" -print -quit)" ]; then
    found=1
  fi
  if [ $found -eq 0 ]; then
    echo "$readme: names \`$name\`, which no file of the tree is"
    failed=$((failed + 1))
  fi
done
echo "$readme: ${#units[@]} files of $folder/ and ${#named[@]} names checked, $failed wrong"
[ "$failed" -eq 0 ]
