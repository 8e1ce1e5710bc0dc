#!/usr/bin/env bash
# Start-up benchmark: times-table against the floor (a static C program making the
# same nine write() calls) and against the usual ways of printing the same table.
#
#   bench/run.sh           full run: 1000 timed runs of each command
#   bench/run.sh --quick   a few runs, to check that the benchmark still works
#
# Prints a Markdown table. Needs cmake, a C and C++ compiler, hyperfine, valgrind,
# strace and GNU time (/usr/bin/time); it installs nothing.
set -euo pipefail

runs=1000
warmup=100
if [[ ${1:-} == --quick ]]; then
  runs=10
  warmup=2
fi

missing=()
for tool in cmake cc hyperfine valgrind strace awk; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
[[ -x /usr/bin/time ]] || missing+=("/usr/bin/time (Debian package time)")
if ((${#missing[@]})); then
  echo "bench/run.sh: missing: ${missing[*]}" >&2
  echo "On Debian: apt-get install cmake gcc g++ hyperfine valgrind strace time" >&2
  exit 1
fi

source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=${BENCH_DIR:-$source_dir/build-bench}
mkdir -p "$work"

build() { # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S "$source_dir" -B "$work/$dir" -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$work/$dir" >/dev/null
}
build release -DCMAKE_BUILD_TYPE=Release
build dynamic -DCMAKE_BUILD_TYPE=Release -DTIMES_TABLE_STATIC=OFF
# What position independence would cost: the same program as a static PIE.
build static-pie -DCMAKE_BUILD_TYPE=Release -DTIMES_TABLE_STATIC=OFF \
  -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_EXE_LINKER_FLAGS=-static-pie
cc -O2 -static -o "$work/floor" "$source_dir/bench/floor.c"

release=$work/release/times-table
dynamic=$work/dynamic/times-table
static_pie=$work/static-pie/times-table
floor=$work/floor
awk_table='awk '\''BEGIN { for (r = 1; r <= 9; r++) { for (c = 1; c <= 9; c++) printf "%d\t", r * c; print "" } }'\'
sh_table='sh -c '\''r=1; while [ $r -le 9 ]; do c=1; while [ $c -le 9 ]; do printf "%d\t" $((r * c)); c=$((c + 1)); done; echo; r=$((r + 1)); done'\'

names=("times-table" "floor" "times-table static-pie" "times-table dynamic" "awk" "sh printf loop")
commands=("$release" "$floor" "$static_pie" "$dynamic" "$awk_table" "$sh_table")

# Every contender must print exactly the same table, or the race means nothing.
for i in "${!commands[@]}"; do
  if ! bash -c "${commands[$i]}" | cmp -s - "$source_dir/tests/expected/table.txt"; then
    echo "bench/run.sh: ${names[$i]} does not print the table" >&2
    exit 1
  fi
done

# On one CPU the runs do not migrate between cores, which steadies sub-millisecond times.
pin=()
if command -v taskset >/dev/null; then
  pin=(taskset -c "$(($(nproc) - 1))")
fi
hyperfine_arguments=(-N --warmup "$warmup" --runs "$runs" --export-csv "$work/times.csv" --style none)
for i in "${!commands[@]}"; do
  hyperfine_arguments+=(-n "${names[$i]}" "${commands[$i]}")
done
"${pin[@]}" hyperfine "${hyperfine_arguments[@]}" >/dev/null 2>"$work/hyperfine.log" || {
  cat "$work/hyperfine.log" >&2
  exit 1
}

median_of() { # median wall time in seconds, from hyperfine's CSV
  awk -F, -v name="$1" '$1 == name { print $4 }' "$work/times.csv"
}
instructions_of() { # user-space instructions, counted by callgrind
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$1" 2>&1 >/dev/null |
    awk '/Collected/ { print $NF }'
}
peak_memory_of() { # peak resident set size in KiB
  /usr/bin/time -v "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
writes_of() { # number of write() system calls
  strace -e trace=write -o "$work/strace.log" "$1" >/dev/null
  grep -c '^write(' "$work/strace.log"
}

floor_median=$(median_of floor)
echo "| command | median | vs floor | instructions | peak RSS | write() calls |"
echo "| --- | ---: | ---: | ---: | ---: | ---: |"
for i in "${!commands[@]}"; do
  name=${names[$i]}
  median=$(median_of "$name")
  instructions="" memory="" writes=""
  if [[ $name == times-table* ]]; then
    instructions=$(instructions_of "${commands[$i]}")
    memory="$(peak_memory_of "${commands[$i]}") KiB"
    writes=$(writes_of "${commands[$i]}")
  fi
  awk -v name="$name" -v median="$median" -v floor="$floor_median" -v instructions="$instructions" \
    -v memory="$memory" -v writes="$writes" \
    'BEGIN { printf "| %s | %.3f ms | %.2f | %s | %s | %s |\n", name, median * 1000, median / floor, instructions, memory, writes }'
done
echo
echo "hyperfine -N${pin:+ pinned to one CPU (${pin[*]})}, $warmup warm-up runs and $runs timed runs of each command; medians."
