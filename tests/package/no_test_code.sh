#!/usr/bin/env bash
# No shipped artefact carries what only tests need: none of the names below,
# which belong to the test probe, its platform decorator, the fault cases and
# the page tests' counters, is anywhere in a program, a package, an archive or
# a page folder. A .deb or a zip is looked into; a folder, file by file.
# Usage: no_test_code.sh ARTEFACT...
set -euo pipefail

test_only=(TestProbe SleepObserver FaultSwitch FRAMEWORK_TEST_SEAMS noSubcompositor
  surface_absent wl_subcompositor_absent fw_web_post fw_web_focused fw_web_caption_width
  fw_web_counters fwPuts fwPresents fwIdleSince)

[[ $# -gt 0 ]] || {
  echo "usage: $0 ARTEFACT..." >&2
  exit 2
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

found=0
scan() { # scan FILE NAME-TO-REPORT
  local hits
  hits=$(grep -a -o -F "${test_only[@]/#/-e}" "$1" | sort -u | tr '\n' ' ') || true
  if [[ -n $hits ]]; then
    echo "FAIL: $2 holds test-only names: $hits" >&2
    found=1
  fi
}

for artefact in "$@"; do
  [[ -e $artefact ]] || {
    echo "FAIL: $artefact is not there" >&2
    exit 1
  }
  case $artefact in
    *.deb | *.zip)
      rm -rf "$scratch/x" && mkdir "$scratch/x"
      if [[ $artefact == *.deb ]]; then dpkg-deb -x "$artefact" "$scratch/x"; else
        python3 -m zipfile -e "$artefact" "$scratch/x"
      fi
      root=$scratch/x
      ;;
    *) root=$artefact ;;
  esac
  count=0
  while IFS= read -r -d '' file; do
    scan "$file" "$artefact${file#"$root"}"
    count=$((count + 1))
  done < <(find "$root" -type f -print0)
  [[ $count -gt 0 ]] || {
    echo "FAIL: $artefact holds no file to look into" >&2
    exit 1
  }
  echo "$artefact: $count file(s) looked into"
done
[[ $found -eq 0 ]] && echo "No test-only name in: $*"
exit $found
