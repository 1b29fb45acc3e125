#!/bin/sh
# fuzz_clean_run.sh FUZZER CORPUS: a short libFuzzer run on a copy of the
# seed corpus, in a folder of its own, as a user would start it. It must end
# with 0 and leave no crash-, leak-, oom- or timeout- file behind.
set -u
fuzzer=$1
corpus=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/corpus"
cp -R "$corpus"/. "$work/corpus/"
cd "$work" || exit 1
unset LSAN_OPTIONS
"$fuzzer" -runs=300 -max_total_time=120 -artifact_prefix="$work/" "$work/corpus" > "$work/log" 2>&1
status=$?
found=$(find "$work" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'oom-*' -o -maxdepth 1 -name 'timeout-*')
if [ "$status" -ne 0 ] || [ -n "$found" ]; then
    tail -n 60 "$work/log"
    echo "fuzz_clean_run: exit $status, left: ${found:-nothing}" >&2
    exit 1
fi
echo "fuzz_clean_run: clean"
