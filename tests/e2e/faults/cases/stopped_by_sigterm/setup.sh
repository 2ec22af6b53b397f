# The previous report and a tree too big to end before vok is stopped.
bash "$FAULTS_LIB/stopped_run.sh"
