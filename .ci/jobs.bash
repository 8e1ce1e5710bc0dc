# shellcheck shell=bash
# The jobs of .ci/run (sourced by it): each job is .ci/run again, as `.ci/run --job
# COMMAND...`, the first process of new PID and mount namespaces. It promises:
#
#   - a job ends with the run, however the run ends: when stop_jobs stops it, and when the
#     run dies without stopping it (SIGKILL of the run alone), since the kernel then kills
#     the job's unshare (setpriv's parent-death signal), and unshare's end sends SIGTERM to
#     the job's first process (--kill-child);
#   - a job told to stop passes SIGTERM to everything it started, inside a chroot or out,
#     so that it can clean up, and exits once they have all ended, or after job_grace
#     seconds; as the first process of its PID namespace goes, the kernel kills whatever is
#     left in it, and every mount the job made goes with its mount namespace;
#   - stop_jobs waits no longer than that grace and two seconds more, whatever state a job
#     is in (its first process not forked yet, or ended and not reaped): it kills what is
#     left then, the job's first process and the job's own process included;
#   - a job's /proc is its own, so that a process finds itself there by the number getpid()
#     gives (LeakSanitizer does).
#
# SIGKILL of the whole process group leaves no grace: it kills the jobs' first processes
# too, and the kernel what they started.

# How long a job's processes have, once told to stop, before the kernel kills them.
job_grace=5

declare -A running=()
start_job() { # start_job NAME COMMAND...: in the background
  (exec setpriv --pdeathsig KILL -- unshare --fork --pid --kill-child=TERM --mount --propagation private \
    --mount-proc -- bash .ci/run --job "$@") </dev/null &
  running[$1]=$!
}

wait_job() { # wait_job NAME: its exit status
  local status=0
  wait "${running[$1]}" || status=$?
  unset "running[$1]"
  return "$status"
}

alive() { # alive PID: the process runs (it exists, and has not ended as a zombie)
  local stat
  read -r stat 2>/dev/null <"/proc/$1/stat" || return 1 # read, not a process that would count
  stat=${stat##*) } # the state follows the name in parentheses, which may hold anything
  [[ ${stat%% *} != Z ]]
}

# Tells each job's first process to stop (unshare, which started it, passes no signal on),
# as soon as unshare has forked it, gives them the grace and a little more, then kills
# what is left.
stop_jobs() {
  local name pid children deadline=$((SECONDS + job_grace + 2)) left=()
  local -A first=()
  while :; do
    left=()
    for name in "${!running[@]}"; do
      pid=${running[$name]}
      alive "$pid" || continue
      left+=("$name")
      [[ -z ${first[$name]:-} ]] || continue
      children=()
      read -ra children 2>/dev/null <"/proc/$pid/task/$pid/children" || true
      if ((${#children[@]})); then
        first[$name]=${children[0]}
        kill -TERM "${first[$name]}" 2>/dev/null || true
      fi
    done
    ((${#left[@]} && SECONDS < deadline)) || break
    sleep 0.1
  done
  for name in "${left[@]}"; do
    kill -KILL ${first[$name]:+"${first[$name]}"} "${running[$name]}" 2>/dev/null || true
  done
  for name in "${!running[@]}"; do
    wait "${running[$name]}" 2>/dev/null || true
  done
  running=()
}

# side_by_side SUMMARY COMMAND NAME...: runs `COMMAND NAME` for each NAME at once, each with
# its output in build-logs/NAME.log; then prints the lines of each log that match the
# regular expression SUMMARY, or the whole log of one that failed, and fails if any did,
# naming them.
side_by_side() {
  local summary=$1 command=$2 name failed=()
  shift 2
  mkdir -p build-logs
  for name; do
    start_job "$name" "$command" "$name" >"build-logs/$name.log" 2>&1
  done
  for name; do
    if wait_job "$name"; then
      grep -E "$summary" "build-logs/$name.log" | sed "s/^/$name: /" || true
    else
      failed+=("$name")
      cat "build-logs/$name.log"
    fi
  done
  if ((${#failed[@]})); then
    echo ".ci/run: failed: ${failed[*]}" >&2
    return 1
  fi
}

# A job's first process, told to stop: every other process in the job's namespace gets
# SIGTERM; when they have all ended (a zombie has), or the grace period has passed, this
# one exits, and the kernel kills whatever is left.
end_job() {
  local waited process others
  kill -TERM -1 2>/dev/null || true # -1, from a namespace's first process: all the others
  for ((waited = 0; waited < job_grace * 10; waited++)); do
    others=false
    for process in /proc/[0-9]*; do
      process=${process#/proc/}
      if ((process != $$)) && alive "$process"; then
        others=true
        break
      fi
    done
    $others || break
    sleep 0.1
  done
  exit 143
}

# Inside a job: the command, run in the background, so that a signal reaches the trap at
# once rather than when the command ends; then how long the job took, and the CPU time of
# everything it ran (which the kernel adds to a process's children's as it waits for each).
run_as_job() { # run_as_job NAME COMMAND...
  trap end_job TERM
  local started=$SECONDS status=0 ticks stat fields
  ticks=$(getconf CLK_TCK)
  "${@:2}" &
  wait "$!" || status=$?
  read -r stat </proc/self/stat # read, in this shell: its children's times, not a subshell's
  read -ra fields <<<"${stat##*) }" # from the state on: the children's user and system times are the 14th and 15th
  echo ".ci/run: $1 took $((SECONDS - started)) s, and $(((fields[13] + fields[14] + ticks / 2) / ticks)) CPU-seconds"
  exit "$status"
}
