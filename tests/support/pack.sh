# Packs this build with one CPack generator into a fresh scratch folder, for
# the package tests. Sourced; the script defines `fail`.
#
#   pack GENERATOR EXTENSION WHAT CPACK CPACK_CONFIG SCRATCH_DIR
#
# Sets `package` to the one .EXTENSION file made, or fails saying what it found.
pack() {
  local generator=$1 extension=$2 what=$3 cpack=$4 config=$5 scratch=$6
  rm -rf "$scratch"
  mkdir -p "$scratch"
  if ! "$cpack" -G "$generator" --config "$config" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    fail "cpack could not make the $what"
  fi
  local made=("$scratch"/out/*."$extension")
  [[ ${#made[@]} -eq 1 && -f ${made[0]} ]] || fail "expected one $what, found: ${made[*]}"
  package=${made[0]}
}
