#!/bin/sh
# Compiler launcher of the benchmarks whose compiling alone is checked: runs
# the rest of the command line with -fsyntax-only (GCC still instantiates
# every template and writes the dependency file), then leaves the object the
# build expects, empty, so that the next build finds the file up to date.
# Nothing links such an object.
out=""
previous=""
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then
    out="$argument"
  fi
  previous="$argument"
done
"$@" -fsyntax-only || exit $?
if [ -n "$out" ]; then
  : > "$out"
fi
