# The files of wide_numbers_w132_s8_separate, in another layout.
. "$(dirname "${BASH_SOURCE[0]}")/../wide_numbers_w132_s8_separate/setup.sh"
