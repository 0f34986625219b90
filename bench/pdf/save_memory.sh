#!/bin/sh
# Peak memory of a save beside `mutool clean -gz`, each a process of its own on the same file: the files that
# bench/pdf/large_files.py writes into FOLDER, or those named. Prints per file and side the peak resident
# memory (wait4's ru_maxrss, the process's VmHWM), the wall and processor time, and the machine's load before
# each run. With --edited each document is edited before it is saved, so that it is written anew as after
# any edit; without it, a document saved as it was read is saved as its file.
#
# usage: bench/pdf/save_memory.sh [--edited] BUILD_DIR FOLDER [FILE...]
set -eu
edited=
if [ "${1:-}" = --edited ]; then
    edited=--edited
    shift
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 [--edited] BUILD_DIR FOLDER [FILE...]" >&2
    exit 2
fi
build=$1
folder=$2
shift 2
[ $# -gt 0 ] || set -- "$folder"/pictures.pdf "$folder"/pages.pdf "$folder"/flate-pictures.pdf \
    "$folder"/mid-size.pdf "$folder"/manual.pdf
peak="$build/bench/pdf/bench_pdf_peak_tool"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# One side: "peak MB, wall s, processor s", or why it failed.
run() {
    set -- $("$peak" "$@")
    rm -f "$out/copy.pdf"
    if [ "$4" != 0 ]; then
        echo "failed (exit status $4)"
        return
    fi
    awk -v wall="$1" -v cpu="$2" -v kib="$3" \
        'BEGIN { printf "%.0f MB, %.1f s wall, %.1f s processor", kib / 1024, wall / 1000, cpu / 1000 }'
}

printf '%-22s %-10s %-46s %-46s\n' file size zepla "mutool clean -gz"
for file in "$@"; do
    [ -f "$file" ] || continue
    load=$(cut -d' ' -f1 /proc/loadavg)
    zepla=$(run "$build/bench/pdf/bench_pdf_save_tool" $edited "$file" "$out/copy.pdf")
    mutool=$(run mutool clean -gz "$file" "$out/copy.pdf")
    size=$(du -m "$file" | cut -f1)
    printf '%-22s %-10s %-46s %-46s load %s\n' "$(basename "$file")" "$size MB" "$zepla" "$mutool" "$load"
done
