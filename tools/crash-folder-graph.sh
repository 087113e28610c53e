#!/bin/sh
# The include graph between the folders of crash/, read from the '#include "crash/X/..."'
# lines: one line per folder, "folder -> the folders it includes".
#   tools/crash-folder-graph.sh [SOURCE]          prints the graph
#   tools/crash-folder-graph.sh --check [SOURCE]  fails when the folders include each other
#                                                 in a circle, and names the folders in it
set -eu
check=false
if [ "${1:-}" = "--check" ]; then
    check=true
    shift
fi
cd "${1:-$(dirname "$0")/..}"

edges=$(grep -rE '^#include "crash/[a-z_]+/' --include='*.h' --include='*.cpp' crash |
    sed -E 's|^crash/([a-z_]+)/[^:]*:#include "crash/([a-z_]+)/.*|\1 \2|' | awk '$1 != $2' | sort -u)

if ! $check; then
    echo "$edges" | awk '{ to[$1] = to[$1] " " $2 } END { for (f in to) print f " ->" to[f] }' | sort
    exit 0
fi
# tsort names the members of every circle it finds on standard error.
if ! circle=$(echo "$edges" | tsort 2>&1 >/dev/null) || [ -n "$circle" ]; then
    echo "crash/: folders that include each other in a circle:" >&2
    echo "$circle" | sed -n 's/^tsort: //p' >&2
    exit 1
fi
echo "crash/: $(echo "$edges" | wc -l) includes between folders, no circle"
