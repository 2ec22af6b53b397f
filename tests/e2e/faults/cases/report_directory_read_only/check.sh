test -z "$(ls -A ro)"
