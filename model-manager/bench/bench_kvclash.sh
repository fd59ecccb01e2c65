#!/usr/bin/env bash
# kvclash on a generated whole ship: wall time, candidate pairs, exact checks and peak memory.
#
#   model-manager/bench/bench_kvclash.sh <build folder> [objects] [extra kvclash options...]
#
# The ship (default 100000 objects, about 10 million triangles) is written by shipgen into a private
# temporary folder and removed afterwards; SHIP_OPTIONS (environment) adds shipgen options, e.g.
# SHIP_OPTIONS=--clash-dense for a ship with thousands of clearance violations. Three analyses: the default rules (every pair of visible root
# layers), the same with a 50 mm clearance, and the hull structure against itself. Each is run RUNS
# times (environment, default 1); wall and processor time (user + system) are printed for each run,
# then their median and range.
set -euo pipefail
build="${1:?usage: bench_kvclash.sh <build folder> [objects] [kvclash options...]}"
objects="${2:-100000}"
shift $(( $# >= 2 ? 2 : 1 ))
shipgen="$build/tools/shipgen"
kvclash="$build/stage/importer/kvclash"
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package 'time')" >&2; exit 1; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ship_options="${SHIP_OPTIONS:-}"
echo "== shipgen --objects $objects${ship_options:+ $ship_options}"
# shellcheck disable=SC2086 # the options are words
/usr/bin/time -f "   written in %e s" "$shipgen" "$work/ship" --objects "$objects" $ship_options

field() { sed -n "s/^ *\"$1\": \([0-9]*\).*/\1/p" "$work/clashes.json" | tail -1; }

runs="${RUNS:-1}"

# "median a .. b" of the numbers given, one per line.
summary() { sort -g | awk '{v[NR] = $1} END {printf "median %.2f (%.2f .. %.2f)", v[int((NR + 1) / 2)], v[1], v[NR]}'; }

run() {
  local title="$1"
  shift
  echo "== kvclash $title"
  local walls="" cpus=""
  for ((r = 1; r <= runs; r++)); do
    /usr/bin/time -v "$kvclash" "$work/ship" --quiet --output "$work/clashes.json" "$@" > "$work/out.txt" 2> "$work/time.txt" || {
      cat "$work/out.txt" "$work/time.txt"
      return 1
    }
    local wall cpu
    wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt" | awk -F: '{print $(NF - 1) * 60 + $NF}')"
    cpu="$(awk -F': ' '/User time \(seconds\)|System time \(seconds\)/ {t += $2} END {printf "%.2f", t}' "$work/time.txt")"
    walls+="$wall"$'\n'
    cpus+="$cpu"$'\n'
    [ "$runs" -gt 1 ] && echo "   run $r: wall $wall s, processor $cpu s"
  done
  sed 's/^/   /' "$work/out.txt"
  echo "   wall time        $(printf '%s' "$walls" | summary) s"
  echo "   processor time   $(printf '%s' "$cpus" | summary) s"
  echo "   candidate pairs  $(field candidate_pairs)"
  echo "   exact checks     $(field exact_checks)"
  echo "   contact pairs    $(field contact_pairs)"
  echo "   peak memory      $(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt") kB"
}

run "default rules" "$@"
run "clearance 50 mm" --clearance-mm 50 "$@"
run "hull against hull" --a Tekne --b Tekne "$@"
