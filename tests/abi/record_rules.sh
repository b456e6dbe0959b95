#!/bin/sh
# scripts/abi.sh against records made from the built library: what it lets
# through and what it refuses.
# Usage: record_rules.sh SOURCE_DIR LIBRARY SCRATCH_DIR
set -eu
source=$1
library=$2
scratch=$3
abi="$source/scripts/abi.sh"
rm -rf "$scratch"
mkdir -p "$scratch"
failures=0

# expect STATUS TEXT DESCRIPTION -- COMMAND...: COMMAND exits with STATUS (0 or
# nonzero) and prints TEXT.
expect() {
    want=$1 text=$2 what=$3
    shift 4
    if "$@" >"$scratch/out" 2>&1; then got=0; else got=1; fi
    if [ "$got" != "$want" ] || ! grep -q -- "$text" "$scratch/out"; then
        echo "FAIL: $what (exit $got, expected $want; wanted \"$text\"):"
        sed 's/^/    /' "$scratch/out"
        failures=$((failures + 1))
    else
        echo "ok: $what"
    fi
}

sh "$abi" record "$library" 0.1.0 "$scratch/exact" >/dev/null
symbol=$(grep -v -e '^#' -e '^version ' "$scratch/exact" | grep '^_ZN4kivo2GL' | head -n 1)
grep -v -x -- "$symbol" "$scratch/exact" >"$scratch/lacks-one"
{ cat "$scratch/exact"; echo "_ZN4kivo2GL14NoSuchFunctionEv"; } >"$scratch/has-one-more"

expect 0 "exports the" "the record as written" -- sh "$abi" check "$library" 0.1.0 "$scratch/exact"
expect 1 "the version is still 0.1.0" "a new symbol, same version" -- \
    sh "$abi" check "$library" 0.1.0 "$scratch/lacks-one"
sed 's/^version 0.1.0$/version 0.0.9/' "$scratch/lacks-one" >"$scratch/new-minor"
expect 0 "the change is allowed" "a new symbol, new minor version" -- \
    sh "$abi" check "$library" 0.1.0 "$scratch/new-minor"
expect 1 "the version is still 0.1.0" "a symbol gone, same version" -- \
    sh "$abi" check "$library" 0.1.0 "$scratch/has-one-more"
sed 's/^version 0.1.0$/version 0.0.9/' "$scratch/has-one-more" >"$scratch/gone-minor"
expect 1 "symbols are gone but the SONAME is still" "a symbol gone, same SONAME" -- \
    sh "$abi" check "$library" 0.1.0 "$scratch/gone-minor"
expect 1 "needs libkivo.so.1" "a major version the SONAME does not carry" -- \
    sh "$abi" check "$library" 1.0.0 "$scratch/exact"
expect 1 "make abi-record" "no record" -- sh "$abi" check "$library" 0.1.0 "$scratch/none"

[ "$failures" -eq 0 ]
