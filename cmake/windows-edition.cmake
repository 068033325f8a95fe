# The Windows edition: velmtool.exe as a program with a window (no console of its own) and its
# console companion velmtool-cli.exe, from the same sources, for shells and deployment tools, which
# wait for a console program and read its exit status; both with the icon, version block and
# manifest compiled in. The zip for users; a check of what each imports.
enable_language(RC)
set(velm_rc_file ${CMAKE_SOURCE_DIR}/resources/windows/velmtool.rc)
# windres finds the manifest the .rc names on its include path, in the generated folder.
set(velm_manifest ${VELM_GENERATED_DIR}/resources/windows/velmtool.manifest)
configure_file(${CMAKE_SOURCE_DIR}/resources/windows/velmtool.manifest.in ${velm_manifest} @ONLY)
set_source_files_properties(
  ${velm_rc_file} PROPERTIES
  COMPILE_OPTIONS "--codepage=65001"
  OBJECT_DEPENDS "${velm_manifest};${CMAKE_SOURCE_DIR}/resources/velmtool.ico;${CMAKE_SOURCE_DIR}/resources/version_values.h;${VELM_GENERATED_DIR}/resources/version_numbers.h")
target_sources(velmtool PRIVATE ${velm_rc_file})
set_target_properties(velmtool PROPERTIES WIN32_EXECUTABLE ON)
add_executable(velmtool-cli app/main.cpp app/program_toolkits_win32.cpp ${velm_rc_file})
target_link_libraries(velmtool-cli PRIVATE velm_app)

# velmtool-<version>-win64.zip: the two exes without their debugging sections, and the user's
# document.
set(velm_zip ${CMAKE_BINARY_DIR}/velmtool-${PROJECT_VERSION}-win64.zip)
set(velm_readme ${CMAKE_SOURCE_DIR}/doc/README.TXT)
add_custom_command(
  OUTPUT ${velm_zip}
  COMMAND ${CMAKE_COMMAND} -DWINDOW_EXE=$<TARGET_FILE:velmtool>
          -DCONSOLE_EXE=$<TARGET_FILE:velmtool-cli> -DREADME=${velm_readme} -DSTRIP=${CMAKE_STRIP}
          -DSTAGE=${CMAKE_BINARY_DIR}/zip-stage -DZIP=${velm_zip}
          -P ${CMAKE_SOURCE_DIR}/cmake/make-windows-zip.cmake
  DEPENDS velmtool velmtool-cli ${velm_readme} ${CMAKE_SOURCE_DIR}/cmake/make-windows-zip.cmake
  COMMENT "Packing velmtool-${PROJECT_VERSION}-win64.zip")
add_custom_target(windows-zip DEPENDS ${velm_zip})

if(VELM_BUILD_TESTS)
  find_program(VELM_MINGW_OBJDUMP ${VELM_MINGW_PREFIX}-objdump REQUIRED)
  foreach(program velmtool velmtool-cli)
    add_test(NAME windows_exe_imports_only_system_dlls_${program}
             COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:${program}>
                     -DOBJDUMP=${VELM_MINGW_OBJDUMP}
                     -P ${CMAKE_SOURCE_DIR}/cmake/check-windows-imports.cmake)
  endforeach()
endif()
