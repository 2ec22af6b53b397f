# Stopped while lp had the report: the report is complete and in place.
shopt -s dotglob nullglob
left=(.*.vok-*)
test ${#left[@]} -eq 0
