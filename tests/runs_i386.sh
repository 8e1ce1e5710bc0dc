#!/bin/sh
# tools/runs-i386 must say no on a kernel that refuses i386 programs, which
# tools/without-i386 makes; skipped (status 77) where the kernel cannot make one.
#   tests/runs_i386.sh SOURCE_DIR
cd "$1" || exit 1
if ! reason=$(tools/without-i386 true 2>&1); then
  echo "skipped: $reason"
  exit 77
fi
said=$(tools/without-i386 tools/runs-i386)
status=$?
echo "tools/runs-i386 under tools/without-i386: status $status, \"$said\""
[ "$status" -eq 1 ] && case $said in "this kernel runs no 32-bit x86 program"*) ;; *) exit 1 ;; esac
