# The thread tests run in a user locale that writes numbers with a decimal
# comma, so that the locale set at thread attach shows in number text.
set_tests_properties(threads_tests PROPERTIES ENVIRONMENT "LC_ALL=de_DE.UTF-8")
