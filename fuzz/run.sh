#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) and runs each for a time budget.
#   fuzz/run.sh [seconds-per-target] [target...]
#     fuzz/run.sh 30              the short run CI makes
#     fuzz/run.sh 600 fuzz_fb2    a long run of one target by hand
#     QUILL_FUZZ_PARALLEL=1 fuzz/run.sh 900    every target at once, on a machine with the cores
# Targets: fuzz_fb2 fuzz_pipeline fuzz_zip fuzz_png fuzz_jpeg fuzz_scheme.
# The growing corpus of each target stays in build-fuzz/corpus/<target>; inputs that crash,
# hang or leak land in build-fuzz/findings/. Exits non-zero when any target found something.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
budget=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_fb2 fuzz_pipeline fuzz_zip fuzz_png fuzz_jpeg fuzz_scheme)
build=${QUILL_FUZZ_BUILD:-$root/build-fuzz}
testdata=$root/../shared/testdata

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQUILL_FUZZ=ON -DQUILL_SANITIZE=ON -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_BENCH=OFF
fi
cmake --build "$build" --target "${targets[@]}"

# Seeds: the committed ones, the test fixtures, and the shared real books (only those
# small enough to mutate quickly) with the pictures embedded in them.
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{fb2,zip,png,jpeg}
cp tests/fixtures/convert/*.fb2 "$seeds/fb2/" 2>/dev/null || true
cp tests/fixtures/book/*.zip "$seeds/zip/" 2>/dev/null || true
if [ -d "$testdata" ]; then
  find "$testdata" -maxdepth 1 -name '*.fb2' -size -64k -exec cp {} "$seeds/fb2/" \;
  find "$testdata" -maxdepth 1 -name '*.zip' -size -64k -exec cp {} "$seeds/zip/" \;
  command -v python3 >/dev/null && python3 - "$testdata" "$seeds" <<'PY'
import base64, pathlib, re, sys
src, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
n = 0
for book in sorted(src.glob('*.fb2')):
    for m in re.finditer(rb'<binary[^>]*>(.*?)</binary>', book.read_bytes(), re.S):
        try:
            data = base64.b64decode(re.sub(rb'\s', b'', m.group(1)))
        except ValueError:
            continue
        kind = 'png' if data.startswith(b'\x89PNG') else 'jpeg' if data.startswith(b'\xff\xd8') else None
        if kind and len(data) <= 65536:
            n += 1
            (out / kind / f'{book.stem[:2]}_{n}').write_bytes(data)
PY
fi

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp}

# Runs one target; its summary (or the report of what it found) goes to its log.
run_one() {
  local t=$1 kind opts
  case $t in
    fuzz_fb2) kind=fb2; opts=(-max_len=65536 -dict=fuzz/fb2.dict) ;;
    # Every page is drawn and packed: small books keep a run quick.
    fuzz_pipeline) kind=fb2; opts=(-max_len=20000 -dict=fuzz/fb2.dict) ;;
    fuzz_zip) kind=zip; opts=(-max_len=16384) ;;
    fuzz_png) kind=png; opts=(-max_len=65536) ;;
    fuzz_jpeg) kind=jpeg; opts=(-max_len=65536) ;;
    fuzz_scheme) kind=scheme; opts=(-max_len=16384 -dict=fuzz/scheme.dict) ;;
    *) echo "unknown target $t" >&2; return 2 ;;
  esac
  local corpus=$build/corpus/$t
  mkdir -p "$corpus"
  local dirs=("$corpus" "fuzz/corpus/$kind")
  [ -d "$seeds/$kind" ] && dirs+=("$seeds/$kind")
  "$build/fuzz/$t" "${opts[@]}" -max_total_time="$budget" -timeout=20 -rss_limit_mb=4096 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t-" "${dirs[@]}" >"$build/findings/$t.log" 2>&1
}

# Targets run one after the other; QUILL_FUZZ_PARALLEL=1 runs them all at once.
mkdir -p "$build/findings"
declare -A status
if [ "${QUILL_FUZZ_PARALLEL:-0}" = 1 ]; then
  declare -A pids
  for t in "${targets[@]}"; do
    echo "== $t: ${budget}s"
    run_one "$t" & pids[$t]=$!
  done
  for t in "${targets[@]}"; do
    status[$t]=0; wait "${pids[$t]}" || status[$t]=$?
  done
else
  for t in "${targets[@]}"; do
    echo "== $t: ${budget}s"
    status[$t]=0; run_one "$t" || status[$t]=$?
  done
fi

failed=()
for t in "${targets[@]}"; do
  log=$build/findings/$t.log
  if [ "${status[$t]}" = 0 ]; then
    echo "$t: $(grep -E '^#[0-9]+.*DONE' "$log" | tail -1)"
  else
    echo "$t FAILED:"; tail -60 "$log"
    failed+=("$t")
  fi
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $build/findings)" >&2
  exit 1
fi
