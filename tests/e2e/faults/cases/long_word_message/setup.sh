# The input word is 5,000 characters long and matches nothing: the fatal
# message names the whole pattern and ends with its blank line.
