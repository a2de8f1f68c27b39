# Sourced by the window tests: start_xvfb starts an X server of the test's
# own, logging to $work/xvfb.log, sets DISPLAY and leaves its process id in
# xvfb_pid for the test's clean-up. Xvfb picks a free display number itself
# and reports it (-displayfd), so two tests started at once never share a
# server. Optional: XVFB_SCREEN (default 1280x1024x24), XVFB_SECOND_SCREEN
# (a second X screen of that size, :N.1).
start_xvfb() {
  local fifo n=""
  fifo="$work/xvfb-displayfd"
  rm -f "$fifo"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${XVFB_SCREEN:-1280x1024x24}" ${XVFB_SECOND_SCREEN:+-screen 1 "$XVFB_SECOND_SCREEN"} \
    -nolisten tcp 3>"$fifo" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  # The server writes its number once it is ready to take clients.
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ] || ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "FAIL: could not start Xvfb" >&2
    cat "$work/xvfb.log" >&2 || true
    exit 1
  fi
  export DISPLAY=":$n"
}
