#!/bin/sh
# What including kivo costs a user's translation unit, next to the usual peer
# stack: GLFW with <GL/glext.h> and GLM's mat4 and clip-space functions, and
# next to the standard headers that kivo's public headers include (the types
# of its API: std::string, std::vector, std::span, std::optional, ...) on
# their own, the part of kivo's cost that no change inside kivo can remove.
# Prints, for each file, the lines the preprocessor gives (`-E`, line markers
# included) and the median wall time of five -O0 compiles to an object file.
# Usage: bench/header_cost.sh [SOURCE_DIR [BUILD_DIR]]   (CXX picks the compiler,
# default c++; BUILD_DIR, default SOURCE_DIR/build, holds the headers generated
# at build time)
set -eu
source=$(cd "${1:-$(dirname "$0")/..}" && pwd)
build=${2:-$source/build}
cxx=${CXX:-c++}
flags="-std=c++20 -O0 -I$source/include"
if [ -d "$build/generated/include" ]; then
    flags="$flags -I$(cd "$build/generated/include" && pwd)"
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cat >"$scratch/kivo.cpp" <<'EOF'
#include <kivo/GL.hpp>
#include <kivo/KIVO.hpp>
EOF
cat >"$scratch/peers.cpp" <<'EOF'
#include <GLFW/glfw3.h>
#include <GL/glext.h>
#include <glm/mat4x4.hpp>
#include <glm/ext/matrix_clip_space.hpp>
EOF

# The standard headers named by kivo's public headers, each once.
grep -rh '^#include <' "$source/include/kivo" | sed 's/^\(#include <[^>]*>\).*/\1/' | sort -u \
    >"$scratch/standard.cpp"

# One -O0 compile to an object file; prints its wall time in nanoseconds.
compile_ns() {
    start=$(date +%s%N)
    # shellcheck disable=SC2086
    $cxx $flags -c "$scratch/$1.cpp" -o "$scratch/$1.o"
    end=$(date +%s%N)
    echo $((end - start))
}

# The files take turns, so load on a shared machine falls on all of them alike.
for _ in 1 2 3 4 5; do
    for name in kivo peers standard; do
        compile_ns $name >>"$scratch/$name.times"
    done
done

# Median of the five times, in seconds with three decimals.
median() {
    sort -n "$scratch/$1.times" | sed -n 3p | awk '{ printf "%.3f", $1 / 1e9 }'
}

printf '%-28s %10s %12s\n' "translation unit" "lines" "compile (s)"
for name in kivo peers standard; do
    # shellcheck disable=SC2086
    lines=$($cxx $flags -E "$scratch/$name.cpp" | wc -l)
    echo "$lines" >"$scratch/$name.lines"
    case $name in
    kivo) label="kivo GL.hpp + KIVO.hpp" ;;
    peers) label="GLFW + glext.h + GLM" ;;
    standard) label="kivo's standard headers" ;;
    esac
    printf '%-28s %10d %12s\n' "$label" "$lines" "$(median $name)"
done
printf 'goal: kivo at most 50000 lines (%s) and no slower than the peers (%s)\n' \
    "$([ "$(cat "$scratch/kivo.lines")" -le 50000 ] && echo met || echo missed)" \
    "$(awk -v k="$(median kivo)" -v p="$(median peers)" 'BEGIN { print (k <= p ? "met" : "missed") }')"
