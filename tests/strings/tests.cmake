# The catalogue test reads its stated texts from the folder; the Windows test
# program carries a string resource of its own.
set_tests_properties(strings_tests PROPERTIES WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/strings)
if(WIN32)
  target_sources(strings_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/strings/strings.rc)
endif()
