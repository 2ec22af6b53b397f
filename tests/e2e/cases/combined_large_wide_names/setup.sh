# The same files as combined_large, reported with 31 characters, 80 wide.
. "$(dirname "${BASH_SOURCE[0]}")/../combined_large/setup.sh"
