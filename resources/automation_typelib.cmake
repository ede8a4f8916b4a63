# The type library of the application's automation interface, compiled with
# the toolchain's IDL compiler at build time from korvane_automation.idl. The
# interfaces it builds on come from Wine's IDL files and standard type library.
kv_find_program(KV_WIDL mingw-w64-tools i686-w64-mingw32-widl widl)
kv_find_path(KV_WINE_IDL_DIR libwine-dev:i386 oaidl.idl PATHS /usr/include/wine/wine/windows
             NO_CMAKE_FIND_ROOT_PATH)
kv_find_path(KV_STDOLE2_DIR wine32:i386 stdole2.tlb PATHS /usr/lib/i386-linux-gnu/wine/i386-windows
             NO_CMAKE_FIND_ROOT_PATH)

set(KV_AUTOMATION_TYPELIB_DIR ${CMAKE_BINARY_DIR}/resources)
set(kv_automation_idl ${CMAKE_SOURCE_DIR}/resources/korvane_automation.idl)
set(kv_automation_tlb ${KV_AUTOMATION_TYPELIB_DIR}/korvane_automation.tlb)
add_custom_command(OUTPUT ${kv_automation_tlb}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${KV_AUTOMATION_TYPELIB_DIR}
                   COMMAND ${KV_WIDL} -t -I ${KV_WINE_IDL_DIR} -L ${KV_STDOLE2_DIR}
                           -o ${kv_automation_tlb} ${kv_automation_idl}
                   DEPENDS ${kv_automation_idl}
                   COMMENT "Type library of the automation interface")
set_source_files_properties(${CMAKE_SOURCE_DIR}/resources/korvane.rc PROPERTIES OBJECT_DEPENDS
    "${kv_automation_tlb};${CMAKE_SOURCE_DIR}/resources/korvane_automation.rgs;${CMAKE_SOURCE_DIR}/resources/korvane.manifest")
