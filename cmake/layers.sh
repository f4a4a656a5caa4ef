#!/usr/bin/env bash
# The layer check: no library may use a symbol that only a library it does not link (directly
# or through the libraries it links) defines, as a call into a layer above would.
# Usage: layers.sh <manifest>, a line a library: <name> <archive> <libraries it links>...
set -euo pipefail
export LC_ALL=C
manifest=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The symbols each archive defines and the ones it uses without defining.
while read -r name archive _; do
  nm -g --defined-only "$archive" 2>/dev/null | awk 'NF == 3 { print $3 }' | sort -u > "$work/$name.def"
  nm -g --undefined-only "$archive" 2>/dev/null | awk '{ print $NF }' | sort -u | comm -23 - "$work/$name.def" > "$work/$name.use"
done < "$manifest"

# Every project symbol with the library that defines it.
for def in "$work"/*.def; do
  lib=$(basename "$def" .def)
  awk -v lib="$lib" '{ print $0, lib }' "$def"
done | sort -k1,1 > "$work/all"

status=0
while read -r name _ _; do
  # The libraries this one links, followed through the links of each.
  reach=" $name "
  todo=$name
  while [ -n "$todo" ]; do
    next=""
    for lib in $todo; do
      for dep in $(awk -v lib="$lib" '$1 == lib { for (i = 3; i <= NF; ++i) print $i }' "$manifest"); do
        case $reach in *" $dep "*) ;; *) reach="$reach$dep "; next="$next $dep" ;; esac
      done
    done
    todo=$next
  done
  # A used symbol that some project library defines, but none this one reaches.
  bad=$(join -1 1 -2 1 "$work/$name.use" "$work/all" |
        awk -v reach="$reach" '{ if (index(reach, " " $2 " ")) ok[$1] = 1; else by[$1] = by[$1] " " $2 }
                               END { for (s in by) if (!(s in ok)) print s, by[s] }')
  if [ -n "$bad" ]; then
    status=1
    while read -r symbol owners; do
      echo "$name uses $(echo "$symbol" | c++filt), defined only in $owners, which it does not link"
    done <<< "$bad"
  fi
done < "$manifest"
[ $status = 0 ] && echo "layers: every library uses only the libraries it links"
exit $status
