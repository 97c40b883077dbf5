#!/usr/bin/env bash
# The soak run of the interpreter fuzzer (not part of CI): RUNS runs
# (default 10^8) shared by JOBS processes (default: every core), from the
# corpus kept in the tree, with the regressions replayed first. Prints the
# runs each job did and the time; a finding is left in fuzz/regressions.
# The fuzzer is built in build-soak (VIDRO_FUZZ_BUILD) without the tracing
# of comparisons and indirect calls, which makes a run 2.8 times cheaper;
# the sanitizers stay. libFuzzer runs every input in its process, with no
# fork per run. Run it under nice: it takes every core it is given. Under
# nice on a busy machine a job can wait a minute for a core, which a wall-time
# limit would take for a hang, so an input may take 10 minutes here (every
# input of the corpus takes under 0.2 s). The jobs read each other's finds
# once a minute rather than every second: every job looks at every file of
# the working corpus each time, which at 60,000 files took about a tenth of
# the time in the kernel.
#
#   bench/fuzz_soak.sh [RUNS [JOBS]]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
runs=${1:-100000000}
jobs=${2:-$(nproc)}
per_scale=40000  # the interpreter's runs at scale 1 in fuzz/run.sh
scale=$(((runs + per_scale - 1) / per_scale))
start=$(date +%s)
VIDRO_FUZZ_BUILD="${VIDRO_FUZZ_BUILD:-$root/build-soak}" VIDRO_FUZZ_TRACE_CMP=OFF \
  VIDRO_FUZZ_TIMEOUT="${VIDRO_FUZZ_TIMEOUT:-600}" VIDRO_FUZZ_RELOAD="${VIDRO_FUZZ_RELOAD:-60}" \
  VIDRO_FUZZ_TARGETS=interpreter VIDRO_FUZZ_JOBS=$jobs "$root/fuzz/run.sh" "$scale"
echo "fuzz_soak: $((scale * per_scale)) runs on $jobs jobs in $(($(date +%s) - start)) s"
