# What fitted on the disk is kept under the report's name, and nothing else
# is left there.
shopt -s dotglob nullglob
left=(disk/*)
test ${#left[@]} -eq 1 && test "$(stat -c %s disk/x.ref)" -gt 0
