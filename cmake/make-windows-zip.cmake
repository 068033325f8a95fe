# Script mode: packs WINDOW_EXE and CONSOLE_EXE (each stripped with STRIP) and README into ZIP, all
# at its top level.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${README})
  message(FATAL_ERROR "The zip needs the user's document ${README}, which does not exist yet")
endif()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
set(members "")
foreach(exe ${WINDOW_EXE} ${CONSOLE_EXE})
  get_filename_component(name ${exe} NAME)
  execute_process(COMMAND ${STRIP} --strip-debug -o ${STAGE}/${name} ${exe}
                  COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND members ${name})
endforeach()
file(COPY_FILE ${README} ${STAGE}/README.TXT)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip ${members} README.TXT
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
