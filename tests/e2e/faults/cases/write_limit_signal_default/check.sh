# The report holds every byte up to the 8 KiB limit.
test "$(stat -c %s a.ref)" -eq 8192
