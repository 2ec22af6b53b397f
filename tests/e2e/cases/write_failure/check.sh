# The report holds every byte up to the 4 KiB limit.
test "$(stat -c %s big.ref)" -eq 4096
