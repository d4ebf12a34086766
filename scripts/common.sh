# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts: stops at the first error, works from the
# repository's root, installs the Debian packages that are missing (those of
# ORVENDEL_PACKAGES, a list in scripts/, when the script sets it; else all
# that the tests need), and lets CMake's builds and CTest use every core
# (unless told otherwise).
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
bash scripts/install-deps ${ORVENDEL_PACKAGES:+"scripts/$ORVENDEL_PACKAGES"}
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
