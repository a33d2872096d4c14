# Formats PAGE with MAN (man-db) as a reader would see it, with groff's warnings on: the page must read
# without a warning and hold each of the sections a page of ours has.
if(NOT MAN)
  message("man is not installed: the page is not checked")
  return()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 ${MAN} --warnings -l ${PAGE}
                RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
  message(FATAL_ERROR "man --warnings -l ${PAGE} ended with ${result}:\n${warnings}")
endif()
foreach(section NAME SYNOPSIS DESCRIPTION ENVIRONMENT FILES "EXIT STATUS" "SEE ALSO")
  if(NOT text MATCHES "\n${section}\n")
    message(FATAL_ERROR "${PAGE} has no ${section} section:\n${text}")
  endif()
endforeach()
