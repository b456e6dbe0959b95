#!/bin/sh
# The exported symbols of libkivo.so against their record in the repository
# (abi/libkivo.so.0.symbols: the project version, then one mangled name a line).
#
#   scripts/abi.sh check  LIBRARY VERSION [RECORD]   fails when the symbols differ
#                                                    and VERSION is the recorded one,
#                                                    or symbols are gone under the
#                                                    same SONAME
#   scripts/abi.sh record LIBRARY VERSION [RECORD]   writes the record
#
# Weak definitions (inline functions and template instances, which every user
# compiles for itself) are not part of the record; the version node is not either.
set -eu
mode=${1:-}
library=${2:-}
version=${3:-}
record=${4:-$(dirname "$0")/../abi/libkivo.so.0.symbols}
if [ -z "$mode" ] || [ -z "$library" ] || [ -z "$version" ]; then
    echo "usage: scripts/abi.sh check|record LIBRARY VERSION [RECORD]" >&2
    exit 2
fi
if [ ! -f "$library" ]; then
    echo "abi: $library does not exist (build the shared library first)" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Defined dynamic symbols: "ADDRESS TYPE NAME@@NODE"; absolute ones (the
# version node) and weak ones (W, w) are left out.
nm -D --defined-only "$library" |
    awk 'NF == 3 && $2 != "A" && $2 != "W" && $2 != "w" { sub(/@.*/, "", $3); print $3 }' |
    LC_ALL=C sort -u >"$scratch/now"
soname=$(readelf -d "$library" | sed -n 's/.*Library soname: \[\(.*\)\].*/\1/p')
major=${version%%.*}
if [ "$soname" != "libkivo.so.$major" ]; then
    echo "abi: $library has SONAME '$soname'; version $version needs libkivo.so.$major" >&2
    exit 1
fi

write_record() {
    {
        echo "# The symbols $soname exports, one mangled name a line (c++filt reads them)."
        echo "# Written by \`make abi-record\`; checked by \`make abi-check\` and \`make package\`."
        echo "version $version"
        cat "$scratch/now"
    } >"$record"
    echo "abi: recorded $(wc -l <"$scratch/now") symbols of $soname for version $version in $record"
}

case "$mode" in
record)
    write_record
    exit 0
    ;;
check) ;;
*)
    echo "abi: unknown mode '$mode' (check or record)" >&2
    exit 2
    ;;
esac

if [ ! -f "$record" ]; then
    echo "abi: no record $record: write it with \`make abi-record\`" >&2
    exit 1
fi
recorded_version=$(sed -n 's/^version //p' "$record" | head -n 1)
grep -v -e '^#' -e '^version ' "$record" | LC_ALL=C sort -u >"$scratch/then"
LC_ALL=C comm -13 "$scratch/then" "$scratch/now" >"$scratch/added"
LC_ALL=C comm -23 "$scratch/then" "$scratch/now" >"$scratch/removed"
added=$(wc -l <"$scratch/added")
removed=$(wc -l <"$scratch/removed")
if [ "$added" -eq 0 ] && [ "$removed" -eq 0 ]; then
    echo "abi: $soname exports the $(wc -l <"$scratch/now") recorded symbols of version $recorded_version"
    exit 0
fi

show() { # show FILE SIGN: up to 20 demangled names
    head -n 20 "$1" | c++filt | sed "s/^/  $2 /"
    [ "$(wc -l <"$1")" -le 20 ] || echo "  ... and $(($(wc -l <"$1") - 20)) more"
}
echo "abi: $soname exports $added symbols more and $removed fewer than its record ($record, version $recorded_version):" >&2
show "$scratch/added" + >&2
show "$scratch/removed" - >&2
if [ "$version" = "$recorded_version" ]; then
    echo "abi: the exported symbols changed but the version is still $version. Raise" >&2
    echo "     project(kivo VERSION ...) in CMakeLists.txt (the major version, and so the SONAME," >&2
    echo "     when symbols are gone), add a CHANGELOG.md entry, then run \`make abi-record\`." >&2
    exit 1
fi
if [ "$removed" -gt 0 ] && [ "${recorded_version%%.*}" = "$major" ]; then
    echo "abi: symbols are gone but the SONAME is still $soname: programs linked against" >&2
    echo "     version $recorded_version would fail to load. Raise the major version, then \`make abi-record\`." >&2
    exit 1
fi
echo "abi: version $version after $recorded_version: the change is allowed; \`make abi-record\` updates the record" >&2
exit 0
