# The trace channel's tests play a trace viewer, and every framework program
# attaches to a running viewer's objects when it starts: no other test
# program may start while they run.
set_tests_properties(diagnostics_tests PROPERTIES RUN_SERIAL ON)
