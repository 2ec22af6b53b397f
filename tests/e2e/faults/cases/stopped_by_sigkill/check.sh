# Nothing could remove the hidden file the report was being written to: it
# is all that is left.
shopt -s dotglob nullglob
left=(.*.vok-*)
test ${#left[@]} -eq 1 && test "${left[0]#.all.ref.vok-}" != "${left[0]}"
