# 16 MB of address space hold a run over one small file, but not a second
# thread with a stack of 8 MiB: vok must do without worker threads there,
# not crash.
