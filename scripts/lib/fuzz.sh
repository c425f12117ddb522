# shellcheck shell=bash
# The fuzz step: a separate clang build with sanitizers, each target run for a
# bounded time over a copy of its seed corpus. Source after common.sh.

KEST_FUZZ_BUILD_DIR="${KEST_FUZZ_BUILD_DIR:-${KEST_BUILD_DIR}-fuzz}"
[[ "$KEST_FUZZ_BUILD_DIR" = /* ]] || KEST_FUZZ_BUILD_DIR="$KEST_ROOT/$KEST_FUZZ_BUILD_DIR"
KEST_FUZZ_SECONDS="${KEST_FUZZ_SECONDS:-30}"
KEST_FUZZ_WORK_DIR=""

# kest_run_fuzz <name>: builds fuzz_<name> and runs it over tests/fuzz/corpus/<name>.
kest_run_fuzz() {
    local name="$1"
    if [[ "${KEST_SKIP_FUZZ:-}" == 1 ]]; then
        kest_log "fuzz: skipped (KEST_SKIP_FUZZ=1)"
        return 0
    fi
    if [[ ! -f "$KEST_ROOT/tests/fuzz/CMakeLists.txt" ]]; then
        kest_log "fuzz: skipped, tests/fuzz has no CMakeLists.txt"
        return 0
    fi
    [[ "$KEST_FUZZ_SECONDS" =~ ^[1-9][0-9]*$ ]] || kest_die "KEST_FUZZ_SECONDS must be a positive number of seconds, not '$KEST_FUZZ_SECONDS'"
    local corpus="$KEST_ROOT/tests/fuzz/corpus/$name"
    [[ -d "$corpus" ]] || kest_die "the seed corpus $corpus is missing"

    kest_step "fuzz configure ($KEST_FUZZ_BUILD_DIR)"
    cmake -S "$KEST_ROOT" -B "$KEST_FUZZ_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DCMAKE_CXX_COMPILER=clang++ -DKEST_FUZZ=ON
    kest_step "fuzz build (fuzz_$name)"
    cmake --build "$KEST_FUZZ_BUILD_DIR" --target "fuzz_$name"
    local binary
    binary="$(find "$KEST_FUZZ_BUILD_DIR" -type f -name "fuzz_$name" -perm -u+x -print -quit)"
    [[ -n "$binary" ]] || kest_die "the build produced no fuzz_$name executable"

    kest_step "fuzz run (fuzz_$name, ${KEST_FUZZ_SECONDS}s)"
    if [[ -z "$KEST_FUZZ_WORK_DIR" ]]; then
        KEST_FUZZ_WORK_DIR="$(mktemp -d "${TMPDIR:-/tmp}/kest-fuzz.XXXXXX")"
        kest_at_exit _kest_remove_fuzz_work_dir
    fi
    # The corpus grows while fuzzing; the checked-in seeds stay as they are.
    cp -R "$corpus" "$KEST_FUZZ_WORK_DIR/$name"
    # Crash inputs are kept beside the fuzz build, so they outlive the temporary folder.
    local artifacts="$KEST_FUZZ_BUILD_DIR/fuzz-artifacts/$name"
    mkdir -p "$artifacts"
    # Undefined behaviour counts as a crash, not a line in the log.
    if ! UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
        "$binary" -max_total_time="$KEST_FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$KEST_FUZZ_WORK_DIR/$name"; then
        printf 'error: fuzz_%s failed; the input that broke it is in %s\n' "$name" "$artifacts" >&2
        exit 1
    fi
}

_kest_remove_fuzz_work_dir() { rm -rf "$KEST_FUZZ_WORK_DIR"; }
