# Sourced by the service scripts. kx_at_exit CMD runs CMD when the shell exits,
# before the commands registered earlier, so every service started is stopped
# also when the tests fail.
if ! declare -F kx_at_exit >/dev/null; then
  KX_AT_EXIT_COMMANDS=()
  kx_run_at_exit() {
    local c
    for c in "${KX_AT_EXIT_COMMANDS[@]}"; do
      eval "$c" || true
    done
  }
  kx_at_exit() {
    KX_AT_EXIT_COMMANDS=("$1" "${KX_AT_EXIT_COMMANDS[@]}")
    trap kx_run_at_exit EXIT
  }
fi
