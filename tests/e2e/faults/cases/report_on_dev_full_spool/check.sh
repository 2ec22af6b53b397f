test "$(readlink x.ref)" = /dev/full
