# bash completion for disktest-cli: its commands, its options, and folders or files where an
# option or the report command takes one.
_disktest_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="check write verify random replay cycle drives boot-cycle report probe station
    witness"
  local options="--block --increment --request --target --size --unbuffered --write-through
    --random-access --seconds --queue-depth --no-restart --json --report --picture-size --out
    -C --remove --window --root --destructive --read-write --undo --restore --bad-blocks
    --bad-block-size --flush-every --witness --power-cut --listen --journal --token --json-dir
    --report-dir --metrics --table --label --probe --check --match --help --version"

  case $prev in
    -C | --root | --journal | --json-dir | --report-dir)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --target)
      # Files and images, and every block device by its path.
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <({
        compgen -f -- "$cur"
        compgen -W "$(cd /sys/class/block 2>/dev/null && printf '/dev/%s ' *)" -- "$cur"
      } | sort -u)
      return
      ;;
    --report | --out | --undo | --restore | --bad-blocks | --witness | --token | --metrics | \
      --table)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --block | --increment | --request | --size | --seconds | --picture-size | --bad-block-size | \
      --flush-every | --listen | --label)
      return
      ;;
    --match)
      compopt -o nospace 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -W "name= file= vendor= model= serial= size=" -- "$cur")
      return
      ;;
  esac

  local word command=
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case " $commands " in *" $word "*) command=$word ;; esac
  done
  if [[ $command == report && $cur != -* ]]; then
    # The run summaries to draw.
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  elif [[ $cur == -* || -n $command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  fi
}
complete -F _disktest_cli disktest-cli
