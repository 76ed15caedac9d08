# What the program's command line asks of it before it opens a window,
# shared by the installed command (packaging/thalassor.sh.in, into which
# the install copies it) and scripts/run.sh, which source it. POSIX sh.
#
# thalassor_asks_for_help ARGS: whether the program will answer with its
# usage text, which needs no display: the program's own scan of its command
# line (app/help_switches.cpp), a help switch being a prefix of any
# argument, the toolkit's options and their values skipped.
thalassor_asks_for_help() {
  while [ $# -gt 0 ]; do
    case $1 in
      -display|-geometry) shift ;;
      -direct|-indirect|-iconic|-gldebug|-sync) ;;
      -h*|-H*|-\?*|/h*|/H*|/\?*|--h*|--H*) return 0 ;;
    esac
    [ $# -eq 0 ] || shift
  done
  return 1
}

