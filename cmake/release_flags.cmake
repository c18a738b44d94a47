# Release builds, which the Debian package is made from, are built as Debian builds every
# package: with the flags `dpkg-buildflags` gives with every hardening feature on (the stack
# protector, _FORTIFY_SOURCE, format checks, full RELRO with immediate binding, PIE), and with the
# source and build directories mapped out of the binary, so that two builds from the same sources
# are the same byte for byte wherever they are made.
#
# Where dpkg-buildflags is missing (a machine that is not Debian), the same flags come from the
# list below, each one only where the compiler or linker takes it.
include(CheckCCompilerFlag)
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)

set(halvoren_release_configs Release)

find_program(HALVOREN_DPKG_BUILDFLAGS dpkg-buildflags)
mark_as_advanced(HALVOREN_DPKG_BUILDFLAGS)

# Sets `out` to the list of one dpkg-buildflags variable. Run in the source directory, whose
# path the file-prefix map takes from where it runs.
function(halvoren_dpkg_buildflags name out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env
      "DEB_BUILD_MAINT_OPTIONS=hardening=+all $ENV{DEB_BUILD_MAINT_OPTIONS}"
      ${HALVOREN_DPKG_BUILDFLAGS} --get ${name}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-buildflags --get ${name} failed (${status})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  set(${out} "${flags}" PARENT_SCOPE)
endfunction()

function(halvoren_check_linker_flag flag result)
  check_linker_flag(CXX "${flag}" ${result})
  set(${result} "${${result}}" PARENT_SCOPE)
endfunction()

# Keeps of the flags after `out` those that `check` (a check_*_flag command) finds working,
# each checked with those kept before it (-Werror=format-security needs -Wformat).
function(halvoren_working_flags check prefix out)
  set(kept)
  foreach(flag IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "HALVOREN_${prefix}_TAKES_${flag}" result)
    list(JOIN kept " " CMAKE_REQUIRED_FLAGS)
    cmake_language(CALL ${check} "${flag}" ${result})
    if(${result})
      list(APPEND kept "${flag}")
    endif()
  endforeach()
  set(${out} "${kept}" PARENT_SCOPE)
endfunction()

set(halvoren_source_map "-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.")
if(HALVOREN_DPKG_BUILDFLAGS)
  halvoren_dpkg_buildflags(CPPFLAGS halvoren_cppflags)
  halvoren_dpkg_buildflags(CFLAGS halvoren_cflags)
  halvoren_dpkg_buildflags(CXXFLAGS halvoren_cxxflags)
  halvoren_dpkg_buildflags(LDFLAGS halvoren_ldflags)
else()
  # What dpkg-buildflags of Debian 12 gives with hardening=+all. PIE is Debian's compilers' own
  # default, so dpkg-buildflags leaves it out; here it is asked for.
  set(halvoren_compile_candidates
    -g -O2 ${halvoren_source_map} -fstack-protector-strong -Wformat -Werror=format-security)
  halvoren_working_flags(check_c_compiler_flag C halvoren_cflags ${halvoren_compile_candidates})
  halvoren_working_flags(check_cxx_compiler_flag CXX halvoren_cxxflags
    ${halvoren_compile_candidates})
  set(halvoren_cppflags -Wdate-time -D_FORTIFY_SOURCE=2)
  halvoren_working_flags(halvoren_check_linker_flag LINKER halvoren_ldflags -Wl,-z,relro -Wl,-z,now)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  include(CheckPIESupported)
  check_pie_supported()
endif()

# What newer dpkg-buildflags give as well, and hardening-check looks for: probes in stack frames
# large enough to jump a guard page and control-flow protection: on x86 -fcf-protection, on
# 64-bit ARM its counterpart, branch protection (pointer authentication and branch targets). The
# program is marked as protected only where the C library's start files are built so too.
set(halvoren_extra_candidates -fstack-clash-protection)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86)$")
  list(APPEND halvoren_extra_candidates -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
  list(APPEND halvoren_extra_candidates -mbranch-protection=standard)
endif()
if(halvoren_cxxflags)
  list(REMOVE_ITEM halvoren_extra_candidates ${halvoren_cxxflags})
endif()
halvoren_working_flags(check_c_compiler_flag C halvoren_c_extra ${halvoren_extra_candidates})
halvoren_working_flags(check_cxx_compiler_flag CXX halvoren_cxx_extra
  ${halvoren_extra_candidates})
list(APPEND halvoren_cflags ${halvoren_c_extra})
list(APPEND halvoren_cxxflags ${halvoren_cxx_extra})

# Where the source directory is mapped, the build directory is too (the compilers' working
# directory, which the debugging information names); given last, it is looked at first, so it
# holds for a build directory inside the sources.
foreach(language c cxx)
  if(halvoren_${language}flags MATCHES "-ffile-prefix-map=")
    list(APPEND halvoren_${language}flags "-ffile-prefix-map=${CMAKE_BINARY_DIR}=.")
  endif()
endforeach()

set(halvoren_release "$<CONFIG:${halvoren_release_configs}>")
add_compile_options(
  "$<$<AND:${halvoren_release},$<COMPILE_LANGUAGE:C,CXX>>:${halvoren_cppflags}>"
  "$<$<AND:${halvoren_release},$<COMPILE_LANGUAGE:C>>:${halvoren_cflags}>"
  "$<$<AND:${halvoren_release},$<COMPILE_LANGUAGE:CXX>>:${halvoren_cxxflags}>")
add_link_options("$<${halvoren_release}:${halvoren_ldflags}>")
