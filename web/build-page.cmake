# Configures, the first time, and builds the page's emscripten build.
# cmake -DEMCMAKE=... -DSOURCE=... -DBUILD=... -DWERROR=ON|OFF -P build-page.cmake
#
# emcc's scripts run on node and need Debian's node modules when another node
# is first on PATH.
set(ENV{NODE_PATH} /usr/share/nodejs)
if(NOT EXISTS ${BUILD}/CMakeCache.txt)
  execute_process(
    COMMAND ${EMCMAKE} ${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G Ninja
            -DCMAKE_BUILD_TYPE=Release -DQUARVELL_WERROR=${WERROR}
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "${output}")
  endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD} COMMAND_ERROR_IS_FATAL ANY)
