# The narrow matcher's differential test runs the Lua 5.4 interpreter found here.
if(NOT WIN32)
  kv_find_program(KV_LUA_PROGRAM lua5.4 lua5.4)
  target_compile_definitions(patterns_tests PRIVATE KV_LUA_PROGRAM="${KV_LUA_PROGRAM}")
endif()
