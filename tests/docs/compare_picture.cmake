# COMMITTED and BUILT must be the same bytes; when not, says how to bring the committed one up to date.
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${COMMITTED} ${BUILT} RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "${COMMITTED} is not what the build makes (${BUILT}): look at the new one, and if it is "
                      "right, commit it after `cmake --build --preset release --target readme-pictures`")
endif()
