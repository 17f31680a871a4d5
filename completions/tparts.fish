# fish completion for tparts. Kept beside the program's options: the test
# tests/completions/check_completions.sh fails when tparts --help shows one this lacks.
set -l commands split join info verify list repair
complete -c tparts -f
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -s h -l help -d 'Print the help and exit'
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -l version -d 'Print the version and exit'
complete -c tparts -l help-all -d 'Print the help of every command and exit'
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -a split -d 'Turn each FILE into a set of part files'
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -a join -d 'Rebuild the file of each set'
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -a info -d 'Show what a set holds'
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -a verify -d 'Check every part of each set; writes nothing'
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -a list -d 'Show every set in each directory, one line each'
complete -c tparts -n "not __fish_seen_subcommand_from $commands" -a repair -d 'Rebuild lost or damaged parts from the recovery parts'

# What every command takes: files (to split) or parts and directories (to join, verify, show).
complete -c tparts -n "__fish_seen_subcommand_from $commands" -F
complete -c tparts -n "__fish_seen_subcommand_from $commands" -s h -l help -d 'Print the help and exit'
complete -c tparts -n "__fish_seen_subcommand_from $commands" -s q -l quiet -d 'Show nothing but errors'
complete -c tparts -n "__fish_seen_subcommand_from $commands" -l progress -d 'Show progress even without a terminal'

complete -c tparts -n "__fish_seen_subcommand_from split" -l name -x -d 'The file name the input stands for'
complete -c tparts -n "__fish_seen_subcommand_from split" -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Directory for the part files, made if missing'
complete -c tparts -n "__fish_seen_subcommand_from split" -s v -l verbose -d 'Say which directories were made'
complete -c tparts -n "__fish_seen_subcommand_from split" -s s -l size -x -a 'auto 0 1 2 3 4 5 6 7' -d 'Characters per part: auto, a level 0-7 or a number like 20k or 2MiB'
complete -c tparts -n "__fish_seen_subcommand_from split" -s n -l max-parts -x -d 'Most parts a set may have (1-100)'
complete -c tparts -n "__fish_seen_subcommand_from split" -l parts -x -d 'The smallest size that gives at most N parts'
complete -c tparts -n "__fish_seen_subcommand_from split" -s c -l code -x -d 'Set code: four bytes'
complete -c tparts -n "__fish_seen_subcommand_from split" -s f -l force -d 'Replace existing part files'
complete -c tparts -n "__fish_seen_subcommand_from split" -l checksum -d 'Write NAME.sha256 beside the parts (the default)'
complete -c tparts -n "__fish_seen_subcommand_from split" -l no-checksum -d 'Write no NAME.sha256'
complete -c tparts -n "__fish_seen_subcommand_from split" -l dry-run -d 'Show the parts it would write, and write nothing'
complete -c tparts -n "__fish_seen_subcommand_from split" -l recovery -x -d 'Write N recovery parts (or N% of the parts) beside them'
complete -c tparts -n "__fish_seen_subcommand_from split" -s z -l compress -d 'Split the gzip stream of the file (-z1 to -z9: the level; --compress=always)'

complete -c tparts -n "__fish_seen_subcommand_from join" -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Directory for the rebuilt file'
complete -c tparts -n "__fish_seen_subcommand_from join" -l output -r -F -d 'Write the file here instead'
complete -c tparts -n "__fish_seen_subcommand_from join" -l stdout -d 'Write the file to standard output'
complete -c tparts -n "__fish_seen_subcommand_from join" -s f -l force -d 'Replace an existing file'
complete -c tparts -n "__fish_seen_subcommand_from join" -s v -l verbose -d 'Say which directories were made'
complete -c tparts -n "__fish_seen_subcommand_from join" -l raw -d 'A compressed set as its .gz, not the file inside'

complete -c tparts -n "__fish_seen_subcommand_from info verify list" -l json -d 'One JSON object per set, one a line'
complete -c tparts -n "__fish_seen_subcommand_from verify" -l status -d 'Show nothing: the exit code alone says whether every set is sound'

complete -c tparts -n "__fish_seen_subcommand_from repair" -s o -l output-dir -x -a '(__fish_complete_directories)' -d 'Directory for the rebuilt parts'
complete -c tparts -n "__fish_seen_subcommand_from repair" -s f -l force -d 'Replace a damaged file under a rebuilt part\'s name'
