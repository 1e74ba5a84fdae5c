#!/usr/bin/env bash
# Every marked sample of command output in a Markdown file, against a real run. A sample is
# the fenced block right after a line
#   <!-- checked: COMMAND -->   the block is what COMMAND prints on standard output
#   <!-- checked -->            the block holds "$ COMMAND" lines, each followed by its output
# Either may end with "; first: SETUP" (run before, its output not compared) and with
# "; varies: REGEX" (an extended regular expression for text that changes from run to run,
# such as a host time, compared as "<varies>"): <!-- checked; first: make-input -->.
# Commands run with bash in a scratch folder that looks like the repository root: the
# source tree's files linked, build/ the build under test. So a sample's command reads as
# its reader types it, and no run writes into the source tree.
# Usage: check_samples.sh SOURCE_DIR BUILD_DIR FILE (FILE relative to SOURCE_DIR)
set -euo pipefail
if [ $# -ne 3 ]; then
  echo "usage: check_samples.sh SOURCE_DIR BUILD_DIR FILE" >&2
  exit 2
fi
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
file=$3

scratch=$(mktemp -d "${TMPDIR:-/tmp}/samples.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
for entry in "$source_dir"/* "$source_dir"/.[!.]*; do
  [ -e "$entry" ] || continue
  case "$(basename "$entry")" in build* | out | .git) continue ;; esac
  ln -s "$entry" "$scratch/$(basename "$entry")"
done
ln -s "$build_dir" "$scratch/build"

# One directory per sample: line (of its marker), marker (after "checked"), block.
awk -v dir="$scratch/.samples" '
  BEGIN { n = 0; state = "text" }
  state == "text" && /^<!-- checked([:;] .*)? -->$/ {
    n++; d = sprintf("%s/%03d", dir, n); system("mkdir -p " d)
    marker = $0; sub(/^<!-- checked/, "", marker); sub(/ -->$/, "", marker)
    print NR > (d "/line"); printf "%s", marker > (d "/marker"); printf "" > (d "/block")
    state = "marked"; next
  }
  state == "marked" { state = /^```/ ? "block" : "unfenced"; if (state == "block") next }
  state == "unfenced" { print "missing" > (d "/block"); state = "text" }
  state == "block" && /^```/ { state = "text"; next }
  state == "block" { print > (d "/block") }
' "$source_dir/$file"

failed=0
checked=0
# Runs a command in the scratch folder; its standard output, masked.
run() {
  (cd "$scratch" && bash -c "$1") 2>"$scratch/.stderr" | mask
}
mask() {
  if [ -n "$varies" ]; then sed -E "s/$varies/<varies>/g"; else cat; fi
}
# Compares the sample's text with a run's: says where and how they differ.
compare() {
  local line=$1 command=$2 expected=$3 actual=$4
  checked=$((checked + 1))
  if [ "$expected" != "$actual" ]; then
    failed=$((failed + 1))
    echo "$file:$line: the sample of \`$command\` is not what it prints now (- sample, + run):"
    diff -u <(printf '%s\n' "$expected") <(printf '%s\n' "$actual") | tail -n +3 || true
    if [ -s "$scratch/.stderr" ]; then
      echo "  its standard error:"
      sed 's/^/    /' "$scratch/.stderr"
    fi
  fi
}

for sample in "$scratch"/.samples/*; do
  [ -d "$sample" ] || continue
  line=$(cat "$sample/line")
  marker=$(cat "$sample/marker")
  command="" first="" varies="" rest=$marker
  if [[ "$marker" == ': '* ]]; then
    rest=${marker#: }
    command=${rest%%; *}
    rest=${rest#"$command"}
  fi
  while [ -n "$rest" ]; do
    rest=${rest#; }
    part=${rest%%; *}
    rest=${rest#"$part"}
    case "$part" in
      first:\ *) first=${part#first: } ;;
      varies:\ *) varies=${part#varies: } ;;
      *)
        echo "$file:$line: expected \"first: SETUP\" or \"varies: REGEX\" after the command, found \"$part\""
        failed=$((failed + 1))
        continue 2
        ;;
    esac
  done
  if [ "$(cat "$sample/block")" = missing ]; then
    echo "$file:$line: expected a fenced block right after the marker"
    failed=$((failed + 1))
    continue
  fi
  if [ -n "$first" ] && ! (cd "$scratch" && bash -c "$first") >/dev/null 2>"$scratch/.stderr"; then
    echo "$file:$line: the sample's first command failed: $first"
    sed 's/^/    /' "$scratch/.stderr"
    failed=$((failed + 1))
    continue
  fi
  if [ -n "$command" ]; then
    compare "$line" "$command" "$(mask <"$sample/block")" "$(run "$command" || true)"
    continue
  fi
  # "$ COMMAND" lines, each with the lines up to the next one.
  mapfile -t lines <"$sample/block"
  i=0
  while [ $i -lt ${#lines[@]} ]; do
    if [[ "${lines[i]}" != '$ '* ]]; then
      echo "$file:$line: expected a line \"\$ COMMAND\" to begin the sample, found \"${lines[i]}\""
      failed=$((failed + 1))
      break
    fi
    command=${lines[i]#\$ }
    expected=()
    i=$((i + 1))
    while [ $i -lt ${#lines[@]} ] && [[ "${lines[i]}" != '$ '* ]]; do
      expected+=("${lines[i]}")
      i=$((i + 1))
    done
    compare "$line" "$command" "$(printf '%s\n' "${expected[@]}" | mask)" "$(run "$command" || true)"
  done
done

if [ "$checked" -eq 0 ] && [ "$failed" -eq 0 ]; then
  echo "$file: no sample is marked <!-- checked ... -->"
  exit 1
fi
echo "$file: $checked samples checked, $failed wrong"
[ "$failed" -eq 0 ]
