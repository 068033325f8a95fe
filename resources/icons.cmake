# Embeds icon 128 (resources/velmtool.ico) into velm_system. Included by the top CMakeLists; run
# again in script mode (-P) at build time to turn the .ico bytes into a C++ array.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ ${ICON_FILE} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    "
         bytes "${bytes}")
  file(WRITE ${OUTPUT_FILE}.tmp
       "#include \"resources/icon_data.h\"\n\nnamespace {\nconstexpr unsigned char kIcon[] = {\n    "
       "${bytes}\n};\n}  // namespace\n\n"
       "std::span<const unsigned char> MainframeIconFile() { return kIcon; }\n")
  file(COPY_FILE ${OUTPUT_FILE}.tmp ${OUTPUT_FILE} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT_FILE}.tmp)
  return()
endif()

set(velm_icon_file ${CMAKE_CURRENT_SOURCE_DIR}/resources/velmtool.ico)
set(velm_icon_source ${CMAKE_BINARY_DIR}/generated/mainframe_icon.cpp)
add_custom_command(
  OUTPUT ${velm_icon_source}
  COMMAND ${CMAKE_COMMAND} -DICON_FILE=${velm_icon_file} -DOUTPUT_FILE=${velm_icon_source}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons.cmake
  DEPENDS ${velm_icon_file} ${CMAKE_CURRENT_SOURCE_DIR}/resources/icons.cmake
  COMMENT "Embedding icon 128")
target_sources(velm_system PRIVATE ${velm_icon_source})
