# Libraries for a cross build, which cannot use the host's CMake packages as they are.

# nlohmann-json is headers only, but its package adds -isystem /usr/include, which would put the
# host's C library in front of the target's: expose its own folder alone.
find_path(VELM_NLOHMANN_JSON_FOLDER nlohmann/json.hpp PATHS /usr/include NO_DEFAULT_PATH
          NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(velm_json_include ${CMAKE_BINARY_DIR}/nlohmann-json-include)
file(MAKE_DIRECTORY ${velm_json_include})
file(CREATE_LINK ${VELM_NLOHMANN_JSON_FOLDER}/nlohmann ${velm_json_include}/nlohmann SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES ${velm_json_include})

# GoogleTest built for the target from Debian's sources (libgtest-dev ships them).
if(VELM_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
