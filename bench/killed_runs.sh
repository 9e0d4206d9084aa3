#!/usr/bin/env bash
# Tycho-size runs (2,500,000 star lines at the step 0.1) killed with SIGKILL
# at 30 random moments spread over a run: each time the database must be the
# old one or the complete new one, and the next run removes what the killed
# ones left (tests/failures/killed_runs.sh, which the test suite runs at a
# smaller size).
#
#   bench/killed_runs.sh [PATH-TO-tavirconv-cli] [KILLS] [SEED]
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cli=${1:-$repo/build/bin/tavirconv-cli}
exec bash "$repo/tests/failures/killed_runs.sh" "$cli" "$repo/scripts/make_catalogue.py" 2500000 "${2:-30}" "${3:-24}"
