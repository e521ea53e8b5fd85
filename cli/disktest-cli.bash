# bash completion for disktest-cli: its commands, its options, and folders or files where an
# option takes one.
_disktest_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  local commands="write verify random replay cycle drives boot-cycle"
  local options="--block --increment --request --target --size --unbuffered --write-through
    --random-access --seconds --no-restart --json -C --remove --window --root --help --version"

  case $prev in
    -C | --root)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    --target)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return
      ;;
    --block | --increment | --request | --size | --seconds)
      return
      ;;
  esac

  local word has_command=
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    case " $commands " in *" $word "*) has_command=1 ;; esac
  done
  if [[ $cur == -* || -n $has_command ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  else
    mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$cur")
  fi
}
complete -F _disktest_cli disktest-cli
