# The Debian package: `cpack -G DEB` in the build directory (or the `package` target).
set(HALVOREN_PACKAGE_MAINTAINER "Halvoren maintainers <maintainers@halvoren.example>" CACHE STRING
  "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME halvoren)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${HALVOREN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HALVOREN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "confirm the system date and time on the console at boot")
# The summary is the Description's first line; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Halvoren is a full-screen form on which the operator confirms, and where need
be corrects, the system date and then the time; the clock is set from what was
confirmed. It is meant for machines without a battery-backed clock: its systemd
unit (shipped, not enabled) runs it on the first virtual console at boot,
before the time-set target and the login prompt.")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# A cross build's toolchain file names the Debian architecture it builds for; a native build's
# is `dpkg --print-architecture`, CPack's own default.
if(HALVOREN_DEB_ARCHITECTURE)
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${HALVOREN_DEB_ARCHITECTURE})
endif()

# What Debian asks of the package beyond the install (the stripped binary, the compressed man
# page and changelog, the copyright file, the permissions, the time stamps) is made in the
# staged tree, see debian-files.cmake; the archive's members are then written again with a
# fixed mode, see debian-archive.cmake.
find_program(HALVOREN_STRIP NAMES ${CMAKE_STRIP} strip)
find_program(HALVOREN_GZIP gzip)
find_program(HALVOREN_AR NAMES ${CMAKE_AR} ar)
mark_as_advanced(HALVOREN_STRIP HALVOREN_GZIP HALVOREN_AR)
set(CPACK_HALVOREN_SOURCE_DIR "${PROJECT_SOURCE_DIR}")
set(CPACK_HALVOREN_BUILD_TYPE "${CMAKE_BUILD_TYPE}")
set(CPACK_HALVOREN_STRIP "${HALVOREN_STRIP}")
set(CPACK_HALVOREN_GZIP "${HALVOREN_GZIP}")
set(CPACK_HALVOREN_AR "${HALVOREN_AR}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_SOURCE_DIR}/debian-files.cmake")
set(CPACK_POST_BUILD_SCRIPTS "${CMAKE_CURRENT_SOURCE_DIR}/debian-archive.cmake")

# The one maintainer script: on purge, the links that enabled the unit go with it. Nothing
# runs on install or upgrade, so installing the package never enables or starts the unit.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${CMAKE_CURRENT_SOURCE_DIR}/postrm")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

find_program(HALVOREN_DPKG_SHLIBDEPS dpkg-shlibdeps)
mark_as_advanced(HALVOREN_DPKG_SHLIBDEPS)
if(HALVOREN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  # What a C++20 program built by the compilers of Debian 12 needs at the least.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 12)")
endif()

include(CPack)
