# The fixture of the runs that are stopped part way, run by their setup.sh
# in the working directory: a previous report all.ref, and a tree of 1,200
# files whose "Processing" lines (-v) are far more than a pipe holds, so
# that a run whose standard output is never read cannot end by itself.
printf 'The previous report, to be kept byte for byte.\r\n' >all.ref
dir=src/a_directory_name_long_enough_for_each_processing_line_to_be_long
mkdir -p "$dir"
for ((i = 0; i < 1200; i++)); do
    printf 'int value_%d = %d;\n' "$i" "$i" >"$dir/file_$i.c"
done
