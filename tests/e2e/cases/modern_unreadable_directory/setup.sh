# A directory below the tree that cannot be read: told of where its files
# would have come, skipped.
chmod 000 src/locked
