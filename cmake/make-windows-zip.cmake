# Script mode: packs EXE (stripped with STRIP) and README into ZIP, both at its top level.
cmake_minimum_required(VERSION 3.25)
if(NOT EXISTS ${README})
  message(FATAL_ERROR "The zip needs the user's document ${README}, which does not exist yet")
endif()
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${STAGE})
execute_process(COMMAND ${STRIP} --strip-debug -o ${STAGE}/velmtool.exe ${EXE}
                COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${README} ${STAGE}/README.TXT)
file(REMOVE ${ZIP})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP} --format=zip velmtool.exe README.TXT
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
