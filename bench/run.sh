#!/usr/bin/env bash
# Start-up benchmark: times-table against two floors and against the usual ways of
# printing the same table, and a guard on the work the program does.
#
#   bench/run.sh                     full run: 1000 timed runs of each command, in 10 rounds
#   bench/run.sh --quick             a few timed runs, to see that the race runs: its times
#                                    are no comparison
#   bench/run.sh --rounds R --runs N R rounds of N timed runs of each command
#   bench/run.sh --build-only        builds the static contenders into $BENCH_DIR and stops
#   bench/run.sh --compare LABEL=DIR also times the static contenders that another
#                                    toolchain's --build-only run left in DIR, in the same run
#
# Prints a Markdown table, then runs the start-up guard (startup/tests/startup.cmake, which the
# release workflow runs too) on the default program and fails when it does: the guard's
# figures are exact, where times are not, so times are reported, never checked.
# Needs cmake and a C and C++ compiler (--build-only needs no more), hyperfine, valgrind,
# strace and GNU time (/usr/bin/time), which `tools/debian install bench` installs; it
# installs nothing itself. Its build folders are configured afresh at every run, so that
# the environment (CXXFLAGS, LDFLAGS) of the run is the one its programs are built with.
set -euo pipefail
shopt -s inherit_errexit
# Its figures are read from other tools' output, and printed, in one language and format.
export LC_ALL=C

# hyperfine times one command's runs after another's, so a change in the machine's load
# during a run would favour some commands: the runs are made in rounds, each in another
# order, and a command's time is the median of its rounds' medians.
rounds=10
runs=100
warmup=10
build_only=false
compared=()
usage() {
  echo "usage: bench/run.sh [--quick] [--rounds R] [--runs N] [--build-only] [--compare LABEL=DIR]..." >&2
  exit 2
}
count_after() { # count_after OPTION VALUE: VALUE, which must be a whole number above 0
  if [[ ! ${2:-} =~ ^[1-9][0-9]*$ ]]; then
    local given=""
    [[ -z ${2:-} ]] || given=", not '$2'"
    echo "bench/run.sh: $1 takes a whole number above 0$given" >&2
    usage
  fi
  echo "$2"
}
while (($#)); do
  case $1 in
  --quick) rounds=1 runs=10 warmup=2 ;;
  --rounds) rounds=$(count_after "$1" "${2:-}") || exit 2; shift ;;
  --runs) runs=$(count_after "$1" "${2:-}") || exit 2; shift ;;
  --build-only) build_only=true ;;
  --compare)
    [[ ${2:-} == ?*=?* ]] || usage
    compared+=("$2") && shift
    ;;
  *) usage ;;
  esac
  shift
done

# Building the contenders needs only the compilers, so --build-only runs where the
# measuring tools are missing (Debian testing has no hyperfine).
missing=() tools=(cmake cc)
$build_only || tools+=(hyperfine valgrind strace awk)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || missing+=("$tool")
done
$build_only || [[ -x /usr/bin/time ]] || missing+=("/usr/bin/time (Debian package time)")
source_dir=$(cd "$(dirname "$0")/.." && pwd)
if ((${#missing[@]})); then
  # On Debian, tools/debian tells a tool not installed yet from one that the release has not got.
  status=0
  reason=$("$source_dir/tools/debian" can bench 2>/dev/null) || status=$?
  if ((status == 2)); then
    echo "bench/run.sh: the race cannot run on this release: $reason. The start-up guard needs none of it and" \
      "runs with the release workflow's tests: cmake --workflow --preset release, or ctest --preset release." >&2
  else
    echo "bench/run.sh: missing: ${missing[*]}; on Debian, tools/debian install bench installs them." >&2
  fi
  exit 1
fi
work=${BENCH_DIR:-$source_dir/build-bench}
mkdir -p "$work"
rm -f "$work"/times-*.csv

build() { # build DIR [cmake options...]
  local dir=$1
  shift
  cmake --fresh -S "$source_dir" -B "$work/$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
  cmake --build "$work/$dir" >/dev/null
}
build release
# The floor for a C++ program: the same lines through std::cout, built as the program is.
cmake --build "$work/release" --target iostream-floor >/dev/null
# What the start-up layout saves: the same program with start-up's code and data where the
# linker puts them by default.
build no-layout -DTIMES_TABLE_STARTUP_LAYOUT=OFF
# What position independence would cost: the same program as a static PIE, with the
# unused sections dropped as in the default.
build static-pie -DTIMES_TABLE_STATIC=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=ON \
  "-DCMAKE_CXX_FLAGS=-ffunction-sections -fdata-sections" "-DCMAKE_EXE_LINKER_FLAGS=-static-pie -Wl,--gc-sections"
cc -O2 -static -o "$work/floor" "$source_dir/bench/floor.c"
cc -O2 -static-pie -fPIE -o "$work/floor-static-pie" "$source_dir/bench/floor.c"
if $build_only; then
  echo "Static contenders built in $work"
  exit 0
fi
build dynamic -DTIMES_TABLE_STATIC=OFF

# The contenders: a name and a program, or a shell command for those that are not files,
# and the toolchain that built it (its label, or this-machine), whose C floors
# it is measured against.
names=() programs=() commands=() toolchain=this-machine
declare -A toolchain_of=() floors_of=([this-machine]="C floor (static glibc)|C floor static-pie")
contender() { # contender NAME PROGRAM|--command COMMAND
  names+=("$1")
  toolchain_of[$1]=$toolchain
  if [[ $2 == --command ]]; then
    programs+=("") commands+=("$3")
  else
    programs+=("$2") commands+=("")
  fi
}
contender "times-table" "$work/release/times-table"
# The same bytes again: how far two copies of one program differ is the noise.
contender "times-table (second copy)" "$work/release/times-table"
contender "C floor (static glibc)" "$work/floor"
contender "C floor static-pie" "$work/floor-static-pie"
contender "iostream floor" "$work/release/iostream-floor"
# The program without a C library is written for x86-64 Linux only.
if [[ $(uname -m) == x86_64 ]]; then
  cc -O2 -static -nostdlib -fno-pie -no-pie -fno-stack-protector -o "$work/bare-floor" \
    "$source_dir/bench/bare_floor.c"
  contender "bare floor (no C library)" "$work/bare-floor"
fi
contender "times-table without the start-up layout" "$work/no-layout/times-table"
contender "times-table static-pie" "$work/static-pie/times-table"
contender "times-table dynamic" "$work/dynamic/times-table"
contender awk --command 'awk '\''BEGIN { for (r = 1; r <= 9; r++) { for (c = 1; c <= 9; c++) printf "%d\t", r * c; print "" } }'\'
# shellcheck disable=SC2016 # the loop's variables are the inner shell's to expand
contender "sh printf loop" --command 'sh -c '\''r=1; while [ $r -le 9 ]; do c=1; while [ $c -le 9 ]; do printf "%d\t" $((r * c)); c=$((c + 1)); done; echo; r=$((r + 1)); done'\'
# Static programs run on any kernel, so those built by another release's toolchain race here too.
for entry in "${compared[@]}"; do
  label=${entry%%=*} dir=${entry#*=}
  toolchain=$label
  floors_of[$label]="$label C floor|$label C floor static-pie"
  contender "$label times-table" "$dir/release/times-table"
  contender "$label iostream floor" "$dir/release/iostream-floor"
  contender "$label times-table without the start-up layout" "$dir/no-layout/times-table"
  contender "$label times-table static-pie" "$dir/static-pie/times-table"
  contender "$label C floor" "$dir/floor"
  contender "$label C floor static-pie" "$dir/floor-static-pie"
done

# The page cache holds a file just written in large folios and one read back from disk in
# small pages, and the same program starts measurably faster from the first: every
# program is copied afresh into one folder just before the race, so that all are cached
# alike. The names have one length, since the path moves the instruction counts a little.
race=$work/race
rm -rf "$race"
mkdir -p "$race"
for i in "${!names[@]}"; do
  if [[ -n ${programs[$i]} ]]; then
    copy=$(printf '%s/program-%02d' "$race" "$i")
    cp "${programs[$i]}" "$copy"
    # As a command, the path is quoted for the shell and for hyperfine, which split at spaces.
    programs[i]=$copy commands[i]=$(printf '%q' "$copy")
  fi
done

# Every contender must print exactly the same table, or the race means nothing.
for i in "${!commands[@]}"; do
  if ! bash -c "${commands[$i]}" | cmp -s - "$source_dir/tests/expected/table.txt"; then
    echo "bench/run.sh: ${names[$i]} does not print the table" >&2
    exit 1
  fi
done

# On one CPU the runs do not migrate between cores, which steadies sub-millisecond times.
# It must be a CPU this process may use: the last of its affinity list ("0-14", "4,5").
pin=()
if command -v taskset >/dev/null; then
  allowed=$(awk '/^Cpus_allowed_list:/ { print $2 }' /proc/self/status)
  pin=(taskset -c "${allowed##*[,-]}")
fi
count=${#commands[@]}
for ((round = 0; round < rounds; round++)); do
  hyperfine_arguments=(-N --warmup "$warmup" --runs "$runs" --export-csv "$work/times-$round.csv" --style none)
  for ((k = 0; k < count; k++)); do
    i=$(((k + round * count / rounds) % count))
    hyperfine_arguments+=(-n "${names[$i]}" "${commands[$i]}")
  done
  "${pin[@]}" hyperfine "${hyperfine_arguments[@]}" >/dev/null 2>"$work/hyperfine.log" || {
    cat "$work/hyperfine.log" >&2
    exit 1
  }
done

median() { # the median of the numbers on standard input, one a line
  sort -g | awk '{ m[NR] = $1 } END { print NR % 2 ? m[(NR + 1) / 2] : (m[NR / 2] + m[NR / 2 + 1]) / 2 }'
}
# hyperfine's CSV: command,mean,stddev,median,... (the name given with -n is the command).
median_of() { # median wall time in seconds: the median of the rounds' medians
  awk -F, -v name="$1" '$1 == name { print $4 }' "$work"/times-*.csv | median
}
paired() { # paired NAME BASE: the median over the rounds of NAME's median over BASE's in the same round
  local file
  for file in "$work"/times-*.csv; do
    awk -F, -v name="$1" -v base_name="$2" '$1 == base_name { base = $4 } $1 == name { own = $4 } END { print own / base }' "$file"
  done | median
}
best_floor_of() { # best_floor_of NAME: the faster C floor of the toolchain that built NAME
  local floors=${floors_of[${toolchain_of[$1]}]}
  local first=${floors%|*} second=${floors#*|}
  awk -v a="$(median_of "$first")" -v b="$(median_of "$second")" -v first="$first" -v second="$second" \
    'BEGIN { print (b < a ? second : first) }'
}
# The count depends on the environment the program starts with (glibc's start-up reads
# it), so it is taken under env -i, where it repeats exactly from run to run, and on what
# its standard streams are: /dev/null, as in the guard.
instructions_of() { # instructions_of PROGRAM [callgrind options]: user-space instructions
  env -i "$(command -v valgrind)" --tool=callgrind --callgrind-out-file=/dev/null "${@:2}" "$1" 2>&1 >/dev/null </dev/null |
    awk '/Collected/ { print $NF }'
}
peak_memory_of() { # peak resident set size in KiB
  /usr/bin/time -v "$1" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
writes_of() { # number of write() system calls
  rm -f "$work/strace.log"
  if ! strace -e trace=write -o "$work/strace.log" "$1" >/dev/null; then
    echo "bench/run.sh: strace could not count the write() calls of $1" >&2
    return 1
  fi
  grep -c '^write(' "$work/strace.log" || true # none is a count too
}

if ((rounds == 1 && runs < 100)); then
  echo "bench/run.sh --quick: one round of $runs runs, to see that the race runs; its times are no comparison"
  echo
fi
c_floor=$(median_of "C floor (static glibc)")
bare_floor=$(median_of "bare floor (no C library)")
declare -A whole_run=() in_main=() writes=()
echo "| command | median | vs C floor | vs bare floor | vs times-table, paired | vs its C floor, paired | instructions | in main | peak RSS | write() calls |"
echo "| --- | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: | ---: |"
for i in "${!names[@]}"; do
  name=${names[$i]} program=${programs[$i]}
  median=$(median_of "$name")
  paired_with_default=""
  [[ $name == times-table ]] || paired_with_default=$(paired "$name" times-table)
  paired_with_floor=$(paired "$name" "$(best_floor_of "$name")")
  memory=""
  if [[ -n $program ]]; then
    whole_run[$name]=$(instructions_of "$program")
    [[ $name == bare* ]] || in_main[$name]=$(instructions_of "$program" --toggle-collect=main)
    memory="$(peak_memory_of "$program") KiB"
    writes[$name]=$(writes_of "$program")
  fi
  awk -v name="$name" -v median="$median" -v c_floor="$c_floor" -v bare_floor="${bare_floor:-0}" \
    -v paired_with_default="$paired_with_default" -v paired_with_floor="$paired_with_floor" -v instructions="${whole_run[$name]:-}" -v in_main="${in_main[$name]:-}" \
    -v memory="$memory" -v writes="${writes[$name]:-}" \
    'BEGIN {
       bare = bare_floor > 0 ? sprintf("%.2f", median / bare_floor) : ""
       with_default = paired_with_default == "" ? "" : sprintf("%.3f", paired_with_default)
       printf "| %s | %.3f ms | %.2f | %s | %s | %.3f | %s | %s | %s | %s |\n", name, median * 1000, median / c_floor, bare,
              with_default, paired_with_floor, instructions, in_main, memory, writes
     }'
done
echo
echo "hyperfine -N${pin:+ pinned to one CPU (${pin[*]})}, $rounds rounds of $warmup warm-up runs and $runs timed runs of each command,"
echo "all copied afresh into one folder first; the median of the rounds' medians. Paired: the median over the rounds of"
echo "each command's median over times-table's, or over the faster C floor of the toolchain that built it, in the same round."
echo "Instructions: callgrind under env -i, for the whole run and inside main (--toggle-collect=main)."
# What the program costs beyond the stream it writes with: over its toolchain's iostream floor.
for i in "${!names[@]}"; do
  name=${names[$i]}
  [[ $name == times-table || $name == *" times-table" ]] || continue
  floor_name="iostream floor"
  [[ $name == times-table ]] || floor_name="${name% times-table} iostream floor"
  awk -v name="$name" -v ratio="$(paired "$name" "$floor_name")" \
    -v own="${whole_run[$name]}" -v floor="${whole_run[$floor_name]}" \
    'BEGIN { printf "%s over its iostream floor, paired: %.3f; %d instructions more\n", name, ratio, own - floor }'
done

# The guard, as the release workflow runs it: the default program and this toolchain's
# C floors, from the race's copies.
program_named() { # program_named NAME: the race's copy of the contender NAME
  local i
  for i in "${!names[@]}"; do
    [[ ${names[$i]} != "$1" ]] || { echo "${programs[$i]}" && return; }
  done
}
# Where the program is laid out for start-up (x86-64), the guard traces its code too.
layout_check=()
if [[ $(uname -m) == x86_64 ]]; then
  cc -O2 -o "$work/startup-trace" "$source_dir/startup/startup_trace.c"
  layout_check=(-DTRACER="$work/startup-trace" -DREADELF="$(command -v readelf)" -DNM="$(command -v nm)")
fi
echo
cmake -DVALGRIND="$(command -v valgrind)" -DSTRACE="$(command -v strace)" -DPROGRAM="$(program_named times-table)" \
  -DFLOORS="$(program_named "C floor (static glibc)")|$(program_named "C floor static-pie")" -DWORK="$work" \
  "${layout_check[@]}" -P "$source_dir/startup/tests/startup.cmake"
