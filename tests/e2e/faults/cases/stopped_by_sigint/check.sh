# The hidden file the report was being written to is gone.
shopt -s dotglob nullglob
left=(.*.vok-*)
test ${#left[@]} -eq 0
