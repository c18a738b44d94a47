# Run by CPack in the package's staged tree, after the install and before the archive: what a
# Debian package holds beyond the install, in the form Debian asks for, the same from every
# build of the same sources.
#   - the binary stripped as dh_strip strips it (symbols, debugging information, .comment);
#   - the man page and the changelog compressed with gzip -9n (no name, no time stamp);
#   - the copyright file and the lintian overrides;
#   - the permissions dh_fixperms would leave, whatever the umask of the build (the programs
#     in /usr/sbin and /usr/libexec/halvoren executable);
#   - SOURCE_DATE_EPOCH, the time stamp of every file and member of the archive: as given, or
#     the time of the last commit, or where there is no git, that of the changelog's entry.
# Only a Release build has the hardening and the mapped paths (see cmake/release_flags.cmake).
if(CPACK_BUILD_CONFIG)
  set(build_type "${CPACK_BUILD_CONFIG}")
else()
  set(build_type "${CPACK_HALVOREN_BUILD_TYPE}")
endif()
if(NOT build_type STREQUAL "Release")
  message(FATAL_ERROR "The Debian package is made from a Release build, not '${build_type}': "
    "configure with -DCMAKE_BUILD_TYPE=Release")
endif()

set(root "${CPACK_TEMPORARY_DIRECTORY}")
set(source "${CPACK_HALVOREN_SOURCE_DIR}")
set(doc "${root}/usr/share/doc/halvoren")

foreach(tool CPACK_HALVOREN_STRIP CPACK_HALVOREN_GZIP)
  if(NOT ${tool})
    message(FATAL_ERROR "the Debian package needs ${tool} (strip and gzip) at configure time")
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "failed (${status}): ${ARGN}")
  endif()
endfunction()

function(compress from to)
  execute_process(COMMAND "${CPACK_HALVOREN_GZIP}" -9n -c "${from}" OUTPUT_FILE "${to}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${from} failed (${status})")
  endif()
endfunction()

run("${CPACK_HALVOREN_STRIP}" --remove-section=.comment --remove-section=.note
  "${root}/usr/sbin/halvoren")

set(man_page "${root}/usr/share/man/man8/halvoren.8")
compress("${man_page}" "${man_page}.gz")
file(REMOVE "${man_page}")

file(MAKE_DIRECTORY "${doc}" "${root}/usr/share/lintian/overrides")
compress("${source}/packaging/changelog" "${doc}/changelog.gz")
file(COPY_FILE "${source}/packaging/copyright" "${doc}/copyright")
file(COPY_FILE "${source}/packaging/lintian-overrides"
  "${root}/usr/share/lintian/overrides/halvoren")

file(GLOB_RECURSE paths LIST_DIRECTORIES true "${root}/*")
foreach(path IN LISTS paths)
  if(IS_DIRECTORY "${path}")
    file(CHMOD "${path}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  elseif(path MATCHES "/usr/(sbin|libexec/halvoren)/[^/]+$")
    file(CHMOD "${path}" FILE_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  else()
    file(CHMOD "${path}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  endif()
endforeach()

if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${source}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS "${source}/packaging/changelog" signature REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*>  " "" changelog_date "${signature}")
    execute_process(COMMAND date -d "${changelog_date}" +%s
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE status)
    if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "no SOURCE_DATE_EPOCH: no git, and no date in the changelog")
    endif()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
message(STATUS "SOURCE_DATE_EPOCH=$ENV{SOURCE_DATE_EPOCH}")
