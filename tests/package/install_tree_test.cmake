# Installs BUILD_DIR with prefix /usr under DESTDIR=WORK_DIR/staged, checks that exactly EXPECTED_FILES
# are there (relative to the prefix), moves the tree elsewhere and runs each program from it headless:
# nothing installed may lean on the build tree or on the staging folder.
file(REMOVE_RECURSE ${WORK_DIR})
set(ENV{DESTDIR} ${WORK_DIR}/staged)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix /usr OUTPUT_QUIET RESULT_VARIABLE result)
unset(ENV{DESTDIR})
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()

file(GLOB_RECURSE installed RELATIVE ${WORK_DIR}/staged/usr LIST_DIRECTORIES false ${WORK_DIR}/staged/*)
list(SORT installed)
list(SORT EXPECTED_FILES)
if(NOT installed STREQUAL EXPECTED_FILES)
  message(FATAL_ERROR "installed under the prefix:\n  ${installed}\nexpected:\n  ${EXPECTED_FILES}")
endif()
if(EXISTS ${WORK_DIR}/staged/usr/share/man/man1/sdpic-show.1.gz)
  file(READ_SYMLINK ${WORK_DIR}/staged/usr/share/man/man1/sdpic-show.1.gz show_page)
  if(NOT show_page STREQUAL "sdpic.1.gz")
    message(FATAL_ERROR "sdpic-show.1.gz links to '${show_page}', not to sdpic.1.gz beside it")
  endif()
endif()

file(RENAME ${WORK_DIR}/staged ${WORK_DIR}/moved)
set(usr ${WORK_DIR}/moved/usr)

# Each program on the headless host, with the keys that end it, must end with 0.
function(run_headless name keys)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PRANKS_HOST=headless PRANKS_SOUND=off "PRANKS_KEYS=${keys}" ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name} from the moved tree ended with ${result}:\n${out}${err}")
  endif()
endfunction()
run_headless(fakeide "Esc" ${usr}/games/fakeide)
run_headless(roaches "" ${usr}/games/roaches 5)
run_headless(picshow "Enter" ${usr}/games/picshow /VGA)
run_headless("sdpic show" "Enter" ${usr}/bin/sdpic show /VGA ${PICTURE})
run_headless("sdpic info" "" ${usr}/bin/sdpic info ${PICTURE})
