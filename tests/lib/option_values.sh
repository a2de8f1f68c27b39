# Sourced by the option_values tests: the rows of
# tests/fixtures/option_values.tsv and the Linux program's answer to each,
# which every other door must give too. Needs $source_dir, $binary and $work.

# Prints the rows a door takes (every: all doors; native: the two programs)
# as WANT<TAB>OPTION<TAB>VALUE.
option_value_rows() {
  local door=$1 want doors option value
  while IFS=$'\t' read -r want doors option value; do
    [[ -z $want || $want == \#* ]] && continue
    [ "$door" = native ] || [ "$doors" = every ] || continue
    printf '%s\t%s\t%s\n' "$want" "$option" "$value"
  done <"$source_dir/tests/fixtures/option_values.tsv"
}

# The arguments of a native run for OPTION VALUE, one a line: headless, with
# a key script that quits at once unless the option is the script.
native_arguments() {
  printf '%s\n' --headless "--$1" "$2"
  [ "$1" = keys ] || printf '%s\n' --keys quit
}

# Runs a native program ($1, then a command before it such as wine, if any)
# for OPTION VALUE in $work/run: sets code, and message to its standard
# error (carriage returns left out).
run_native_door() {
  local option=$1 value=$2
  shift 2
  local arguments
  mapfile -t arguments < <(native_arguments "$option" "$value")
  mkdir -p "$work/run"
  [ -f "$work/run/SAVEDELA.Y" ] || printf '1000,20,5\r\n' >"$work/run/SAVEDELA.Y"
  code=0
  (cd "$work/run" && timeout -k 5 60 "$@" "${arguments[@]}" >/dev/null 2>"$work/run/stderr" </dev/null) || code=$?
  message=$(tr -d '\r' <"$work/run/stderr")
}
