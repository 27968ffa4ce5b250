# Keeps a test's programs off the machine's own session: a runtime folder,
# configuration, caches and data of the test's own, in FOLDER, so that a
# desktop's settings (a toolkit's theme or fonts) reach no test and nothing a
# test writes reaches the desktop. A runtime folder that a wrapper outside
# already made for this test (scripts/with-session-bus.sh) is kept, unless
# --new-runtime says the caller needs one of its own (a compositor's socket).
# The session bus is the test presets' to decide: none unless a test starts
# its own. Sourced.
#
#   seal_session [--new-runtime] FOLDER
seal_session() {
  local new_runtime=
  if [[ $1 == --new-runtime ]]; then
    new_runtime=1
    shift
  fi
  local folder=$1/session
  mkdir -p -m 700 "$folder" "$folder/config" "$folder/cache" "$folder/data"
  export XDG_CONFIG_HOME=$folder/config XDG_CACHE_HOME=$folder/cache XDG_DATA_HOME=$folder/data
  if [[ -n $new_runtime || -z ${TUMBRIX_OWN_RUNTIME:-} ]]; then
    mkdir -m 700 "$folder/runtime"
    export XDG_RUNTIME_DIR=$folder/runtime TUMBRIX_OWN_RUNTIME=1
  fi
}
