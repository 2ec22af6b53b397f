# No file can be created in the report's directory.
mkdir ro
chmod 555 ro
