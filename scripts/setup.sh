#!/usr/bin/env bash
# Installs the Debian packages Vantric needs to build, test and run. Safe to run repeatedly:
# only missing packages are installed. Works as root; otherwise uses sudo.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  libeigen3-dev libboost-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core
  xvfb xauth
)

# `setup.sh test` adds what the tests run besides the built programs: the independent readers that
# the figure-file tests open saved figures with (ImageMagick for PNG, librsvg for SVG, poppler for
# PDF, Ghostscript for PS and EPS, and pdflatex with pgf for PGF: texlive-pictures holds pgf and
# brings texlive-latex-recommended; texlive-latex-base brings pdflatex, T1 fonts and kpsewhich),
# the locale sources a test builds a decimal-comma locale from, and chattr, with which a test
# makes a folder read-only even for root (without one of these the test that needs it skips),
# clang-format for the format test, Python's Markdown package (the independent reader of the saved
# Markdown report); clang with its libFuzzer and sanitizer runtimes for the fuzz harnesses, and llvm
# for llvm-symbolizer, which names the source lines in sanitizer reports.
if [ "${1:-}" = "test" ]; then
  packages+=(imagemagick librsvg2-bin poppler-utils ghostscript texlive-latex-base texlive-pictures
             locales e2fsprogs clang-format python3-markdown clang libclang-rt-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
elif command -v sudo >/dev/null 2>&1; then
  SUDO="sudo"
else
  echo "setup: these packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi

echo "setup: installing ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
