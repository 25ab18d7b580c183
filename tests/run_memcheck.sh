#!/usr/bin/env bash
# Runs every test program of a build under Valgrind memcheck: any invalid
# access, use of an uninitialised value or leak fails the run.
# Usage: tests/run_memcheck.sh BUILD_FOLDER
set -euo pipefail
build=${1:-build}
found=0
while IFS= read -r program; do
    found=1
    printf 'memcheck %s\n' "${program#"$build"/}"
    valgrind -q --error-exitcode=1 --leak-check=full --show-leak-kinds=definite,indirect,possible \
        --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes \
        "$program" --gtest_brief=1 >"$program.memcheck.log" 2>&1 || {
        tail -n 60 "$program.memcheck.log"
        exit 1
    }
done < <(find "$build/tests" -type f -perm -u+x -name 'tavbmp_*_tests' | sort)
[ "$found" -eq 1 ] || { echo "no test programs under $build/tests"; exit 1; }
