# The release: its version is the project's, said once in the root CMakeLists.txt.
# The newest entry of CHANGELOG.md must be this version; its date is the manual pages' and the Debian
# changelog's.
file(STRINGS CHANGELOG.md newest_release REGEX "^## [0-9]" LIMIT_COUNT 1)
if(NOT newest_release MATCHES "^## ([0-9.]+) - ([0-9]+-[0-9]+-[0-9]+)$" OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest entry is '${newest_release}', not '## ${PROJECT_VERSION} - YYYY-MM-DD'")
endif()
set(PRANKS_RELEASE_DATE ${CMAKE_MATCH_2})
