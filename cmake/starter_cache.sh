#!/usr/bin/env bash
# Makes the tests' shared copy of the starter data with the build's data builder and stamps it
# with the builder's time and size, as tests/support/starter_cache.h does; its lock keeps a test
# that would make the copy itself from doing so meanwhile.
# Usage: starter_cache.sh <vdbuild> <cache folder>
set -euo pipefail
builder=$1
cache=$2
exec 9>"$cache.lock"
flock 9
rm -rf "$cache" "$cache.new" "$cache.stamp"
"$builder" "$cache.new" >/dev/null
mv "$cache.new" "$cache"
nanoseconds=$(date -r "$builder" +%N)
printf '%s.%s %s' "$(stat -c %Y "$builder")" "$((10#$nanoseconds))" "$(stat -c %s "$builder")" >"$cache.stamp"
