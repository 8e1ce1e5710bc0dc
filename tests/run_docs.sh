#!/usr/bin/env bash
# tools/run-docs against documents that each hide one fault: it must fail each, saying
# where, and run a sound one to its end. Skipped (status 77) without python3-markdown-it.
#   tests/run_docs.sh SOURCE_DIR
set -uo pipefail
run_docs=$1/tools/run-docs
read -r shebang <"$run_docs" # the Python that the tool runs with
if ! reason=$(${shebang#\#!} -c 'import markdown_it' 2>&1); then
  echo "skipped: tools/run-docs reads Markdown with python3-markdown-it, which is not installed: ${reason##*$'\n'}"
  exit 77
fi
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT TERM
cd "$work" || exit 1
export TMPDIR=$work/tmp # where the tool's own folder goes, to see that it is removed
mkdir "$TMPDIR"

# Each case runs at once, in a folder of its own, and writes its report there ("failed"
# marks one that failed); the reports are read in order at the end.
cases=0
in_a_case() { # in_a_case FUNCTION ARGUMENT...
  cases=$((cases + 1))
  mkdir "case-$cases"
  (cd "case-$cases" && "$@") >"case-$cases/report" 2>&1 &
}
failed() {
  : >failed
}

# expect NAME STATUS SAYS DOCUMENT [OPTION...]: tools/run-docs OPTION... on DOCUMENT ends
# with STATUS (0, or 1 for any failure) and its last line of standard error holds SAYS.
expect() {
  in_a_case expected "$@"
}
expected() {
  local name=$1 status=$2 says=$3 said ended
  printf '%s\n' "$4" >doc.md
  "$run_docs" "${@:5}" doc.md >out 2>err
  ended=$?
  said=$(tail -n 1 err)
  if [[ $ended -eq $status && $said == *"$says"* ]]; then
    echo "ok: $name"
  else
    echo "FAILED: $name: status $ended (expected $status), last line of standard error:"
    echo "  [$said]"
    echo "  expected it to hold [$says]; its standard output ended with:"
    tail -n 3 out | sed 's/^/  | /'
    failed
  fi
}

expect "a failure left of &&" 1 "doc.md:1: the command failed (status 1)" \
  $'    cd /nonexistent && echo never\n    true'
expect "a failure inside \$( )" 1 "doc.md:2: the command failed (status 1)" \
  $'    true\n    x=$(false; echo value)'
expect "a negated success" 1 "doc.md:1: the command failed (status 1)" '    ! true'
expect "set +e in an earlier block" 1 "doc.md:5: the command failed (status 1)" \
  $'    set +e\n\nThen:\n\n    false\n    true'
expect "a return before the block's end" 1 "doc.md:1: the command returned before the end of the block" \
  $'    return 0\n    false'
expect "an exit before the block's end" 1 "doc.md:2: the shell exited (status 0) before the end of the block" \
  $'    true\n    exit 0\n    true'
expect "a background job that fails" 1 "doc.md:1: a background job of the block failed (status 1)" \
  $'    false &\n    true'
# Once bash has reported a job that ended (as `jobs` does, or bash itself at times), `wait
# -n` no longer sees it.
expect "a background job that failed, and that jobs reported" 1 \
  "doc.md:1: a background job of the block failed (status 1)" $'    false &\n    sleep 0.5\n    jobs >/dev/null'
expect "a command killed by a signal" 1 "doc.md:1: the command failed (status 143: killed by SIGTERM)" \
  "    sh -c 'kill -TERM \$\$'"
expect "a block past its time limit" 1 "doc.md:1: the block was still running after 1 s" \
  '    sleep 30' --time-limit=1
expect "a transcript that prints otherwise" 1 "doc.md:2: the command printed otherwise than the document shows" \
  $'```console\n$ echo 1\n2\n```'
expect "a command bash cannot read" 1 "doc.md:2: bash cannot read the command" \
  $'    true\n    if true; then'
expect "a not-run mark with another comment before its block" 1 \
  "doc.md:1: a not-run comment with no code block right after it" \
  $'<!-- not run: an example -->\n<!-- another comment -->\n\n    touch "$TMPDIR/../ran"'
expect "a paragraph taken into a table" 1 "doc.md:4: a table row that does not start with |" \
  $'| a | b |\n| --- | --- |\n| 1 | 2 |\nA paragraph meant to follow the table.' --check
expect "a document that is not UTF-8" 1 "doc.md:2: not UTF-8 text" $'    true\n    echo caf\xe9'
expect "a sound document" 0 "" "$(
  cat <<'EOF'
    cd "$TMPDIR/.." && export WORD=table
    cat <<END | tr a-z A-Z >heredoc
    times-$WORD
    END
    for n in 1 2; do
      echo "$n"
    done >loop
    [ "$(cat heredoc)" = TIMES-TABLE ] && \
      [ "$(cat loop)" = "$(printf '1\n2')" ]
    sleep 0.2 &

<!-- not run: an example -->

    false

```console
$ echo "$WORD"
table
```
EOF
)"

# What a block leaves running ends with it, and with the tool when the tool is killed. The
# job left is a sleep whose number it writes down: it must be gone (ended, or a zombie)
# within five seconds, however loaded the machine, where a job left alive sleeps on.
job_runs() { # job_runs: the job written down in ./job runs
  local stat
  stat=$(cat "/proc/$(cat job)/stat" 2>/dev/null) && [[ $stat != *") Z "* ]]
}
job_ends() { # job_ends: the job ends within five seconds, or is killed here
  for _ in $(seq 50); do
    job_runs || return 0
    sleep 0.1
  done
  kill "$(cat job)" 2>/dev/null
  return 1
}
detached() {
  cat >left.md <<'EOF'
    (sleep 30 & echo $! >job)

Then:

    running() { stat=$(cat "/proc/$(cat job)/stat" 2>/dev/null) && [ "${stat#*) Z }" = "$stat" ]; }
    for _ in $(seq 50); do running || break; sleep 0.1; done
    ! running
EOF
  if "$run_docs" left.md >out 2>&1 && job_ends; then
    echo "ok: a job that a block detached ends with the block"
  else
    echo "FAILED: a block with a detached job:" && cat out && failed
  fi
}
killed() {
  local tool ended
  printf '    (sleep 30 & echo $! >job)\n    echo started >started && sleep 30\n' >killed.md
  "$run_docs" killed.md >out 2>err &
  tool=$!
  for _ in $(seq 100); do
    [[ -e started ]] && break
    sleep 0.1
  done
  kill -TERM "$tool"
  wait "$tool"
  ended=$?
  if job_ends && [[ $ended -eq 143 ]]; then
    echo "ok: what a block starts ends with the tool killed by SIGTERM (status $ended)"
  else
    echo "FAILED: killed by SIGTERM, status $ended (expected 143), and the job it left ran on" && failed
  fi
}
in_a_case detached
in_a_case killed

wait
failures=0
for ((n = 1; n <= cases; n++)); do
  cat "case-$n/report"
  [[ ! -e case-$n/failed ]] || failures=$((failures + 1))
done
leftovers=$(find "$TMPDIR" -mindepth 1 -maxdepth 1)
if [[ -e ran || -n $leftovers ]]; then
  echo "FAILED: the block after a not-run mark and another comment ran, or the tool left [$leftovers]"
  failures=$((failures + 1))
fi
((failures == 0))
