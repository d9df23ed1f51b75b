#!/usr/bin/env bash
# The ThreadSanitizer pass: builds the tests of the code that shares state
# across threads (the thread pool and the engine's parallel loops, the worker
# thread of a computation and its hand-over to the user-interface thread, the
# app's commands: the CTest label `tsan`, the target `tsan_tests`) with
# -DORVELLE_TSAN=ON, and runs them. Fails on a failed test and on any
# ThreadSanitizer report that tests/tsan.supp does not suppress.
#   tests/tsan-pass.sh [BUILD_DIR [CTEST_ARGUMENT...]]
# BUILD_DIR defaults to build-tsan; the arguments after it go to ctest (say
# -E NAME to leave a test out).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsan}
shift $(($# > 0 ? 1 : 0))
case "$dir" in /*) ;; *) dir="$PWD/$dir" ;; esac
jobs=$(nproc 2>/dev/null || echo 2)

# gcc 12's ThreadSanitizer expects the address layout of a kernel that
# randomises mmap addresses with at most 28 bits; under one that uses more
# (vm.mmap_rnd_bits = 32 on newer kernels) its programs may die at start with
# "FATAL: ThreadSanitizer: unexpected memory mapping". Without address-space
# randomisation (setarch -R) the layout is always the expected one, so
# everything runs so where the system allows it: the build too, since it
# lists each test binary's tests by running it.
norandom=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    norandom=(setarch "$(uname -m)" -R)
elif [ "$(cat /proc/sys/vm/mmap_rnd_bits 2>/dev/null || echo 0)" -gt 28 ]; then
    echo "tsan-pass: setarch -R is not allowed here and vm.mmap_rnd_bits is above 28:" \
         "ThreadSanitizer programs may die with 'unexpected memory mapping'" \
         "(sysctl vm.mmap_rnd_bits=28 avoids it)" >&2
fi

# Every report goes to a file of its own under the build directory, so that
# one from a program a test starts, or from a test that passes anyway, still
# fails the pass.
reports="$dir/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp halt_on_error=0 second_deadlock_stack=1 log_path=$reports/report"
export QT_QPA_PLATFORM=offscreen

status=0
start=$SECONDS
"${norandom[@]}" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DORVELLE_TSAN=ON -DORVELLE_SANITIZE=OFF \
    -DORVELLE_BENCH=OFF >/dev/null
"${norandom[@]}" cmake --build "$dir" -j "$jobs" --target tsan_tests || status=$?
built=$SECONDS
if [ "$status" -eq 0 ]; then
    # Generous for ThreadSanitizer, which runs a test several times slower.
    "${norandom[@]}" ctest --test-dir "$dir" -L tsan -j "$jobs" --timeout 120 --output-on-failure "$@" ||
        status=$?
fi
echo "tsan-pass: built in $((built - start)) s, tested in $((SECONDS - built)) s on $jobs processors" >&2

found=("$reports"/report.*)
if [ -e "${found[0]}" ]; then
    cat "${found[@]}" >&2
    echo "tsan-pass: $(cat "${found[@]}" | grep -c '^WARNING: ThreadSanitizer' || true)" \
         "ThreadSanitizer reports (above) in ${#found[@]} processes; the files are in $reports" >&2
    [ "$status" -ne 0 ] || status=1
fi
exit "$status"
