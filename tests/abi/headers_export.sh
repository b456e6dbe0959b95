#!/bin/sh
# Every public header that opens namespace kivo marks its declarations as the
# library's interface (kivo/detail/Visibility.hpp): without the markers, what
# it declares is compiled hidden and a program linking libkivo.so cannot find it.
# Usage: headers_export.sh SOURCE_DIR
set -eu
status=0
for header in "$1"/include/kivo/*.hpp "$1"/include/kivo/*/*.hpp "$1"/include/kivo/*/*.inl; do
    [ -f "$header" ] || continue
    grep -q '^namespace kivo' "$header" || continue
    if ! grep -q '^KIVO_DETAIL_EXPORT_BEGIN$' "$header" || ! grep -q '^KIVO_DETAIL_EXPORT_END$' "$header"; then
        echo "error: ${header#"$1"/} has no KIVO_DETAIL_EXPORT_BEGIN/END around its declarations" >&2
        status=1
    fi
done
exit $status
