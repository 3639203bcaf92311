#!/usr/bin/env bash
# Checks that a module exports exactly the named symbols.
# usage: check-exports.sh BINARY OBJDUMP|"" NAME...
# With an objdump (a PE file), the export table is read; otherwise nm lists the ELF
# file's dynamic symbols.
set -euo pipefail
binary=$1
objdump=$2
shift 2
expected=$(printf '%s\n' "$@" | sort)
if [ -n "$objdump" ]; then
  actual=$("$objdump" -p "$binary" | awk '
    /^\[Ordinal\/Name Pointer\] Table/ { table = 1; next }
    table && /^[ \t]*\[/ { print $NF; next }
    table && NF == 0 { table = 0 }' | sort)
else
  actual=$(nm -D --defined-only "$binary" | awk '{ print $NF }' | sort)
fi
if [ "$actual" != "$expected" ]; then
  echo "exported symbols of $binary:"
  echo "$actual"
  echo "expected:"
  echo "$expected"
  exit 1
fi
echo "exports: $(echo $actual)"
