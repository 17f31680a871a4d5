dir=$1 out=$2; shift 2
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1= ; fpath=($dir \$fpath); autoload -U compinit; compinit -u -D"
sleep 0.5
zpty -w z "compadd() { if [[ \${@[1,(i)(-|--)]} == *-(O|A|D)\\ * ]]; then builtin compadd \"\$@\"; return; fi; local -a __hits; builtin compadd -A __hits \"\$@\"; (( \$#__hits )) && print -l -- \$__hits >> $out; }"
for line in "$@"; do
  zpty -w -n z "$line"$'\t'
  sleep 0.3
  zpty -w -n z $'\C-u'
  zpty -w z "print -r -- '=== ${line}' >> $out"
done
zpty -w z "print -r -- '=== done' >> $out"
for i in {1..100}; do [[ -f $out && "$(tail -1 $out)" == '=== done' ]] && break; sleep 0.1; done
zpty -d z
