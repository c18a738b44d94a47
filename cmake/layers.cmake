# Libraries that see only what they link (the top CMakeLists.txt says why).

# The warnings of the program's own code, clean: every library and executable of the product.
# clang's -Wconversion takes in -Wsign-conversion, which GCC's leaves out for C++: the same
# warnings on both compilers.
set(halvoren_product_warnings -Wall -Wextra -Wpedantic -Wshadow -Wconversion
  $<$<CXX_COMPILER_ID:Clang>:-Wno-sign-conversion>)
# The warnings of the tests, the benchmark and the tools.
set(halvoren_test_warnings -Wall -Wextra -Wpedantic)

# Gives the target the warnings of its kind (PRODUCT or TEST), errors under HALVOREN_WERROR.
function(halvoren_warnings target kind)
  if(kind STREQUAL "PRODUCT")
    set(warnings ${halvoren_product_warnings})
  else()
    set(warnings ${halvoren_test_warnings})
  endif()
  if(HALVOREN_WERROR)
    list(APPEND warnings -Werror)
  endif()
  target_compile_options(${target} PRIVATE ${warnings})
endfunction()

# Links the headers (paths from the current source directory) into the target's own tree,
# <build>/include/<target>/, under their paths from the top of the sources, and makes that tree
# an include directory of the target with the given scope (PUBLIC, PRIVATE, INTERFACE). The
# tree is made afresh at every configure, so that a header taken off the list is gone from it.
function(halvoren_header_tree target scope)
  set(tree "${CMAKE_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  foreach(header IN LISTS ARGN)
    set(source "${CMAKE_CURRENT_SOURCE_DIR}/${header}")
    if(NOT EXISTS "${source}")
      message(FATAL_ERROR "${target}: no header ${source}")
    endif()
    file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${source}")
    get_filename_component(directory "${tree}/${path}" DIRECTORY)
    file(MAKE_DIRECTORY "${directory}")
    file(CREATE_LINK "${source}" "${tree}/${path}" SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} "${tree}")
  if(NOT scope STREQUAL "INTERFACE")
    target_sources(${target} PRIVATE ${ARGN})  # for editors that list a target's files
  endif()
endfunction()

# halvoren_library(<name> [TEST] [SOURCES <file>...] [HEADERS <file>...] [LINKS <library>...]
#                  [PRIVATE_LINKS <library>...])
# A static library (an interface library where it has no sources) that shows its headers and,
# through LINKS, those of the libraries below it; PRIVATE_LINKS are used by its sources only and
# stay hidden from whatever links it. TEST: a library of the tests, with their warnings.
function(halvoren_library name)
  cmake_parse_arguments(ARG "TEST" "" "SOURCES;HEADERS;LINKS;PRIVATE_LINKS" ${ARGN})
  set(kind PRODUCT)
  if(ARG_TEST)
    set(kind TEST)
  endif()
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
    halvoren_header_tree(${name} PUBLIC ${ARG_HEADERS})
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
    halvoren_warnings(${name} ${kind})
  else()
    add_library(${name} INTERFACE)
    halvoren_header_tree(${name} INTERFACE ${ARG_HEADERS})
    target_link_libraries(${name} INTERFACE ${ARG_LINKS})
  endif()
endfunction()

# halvoren_executable(<name> [TEST] SOURCES <file>... [HEADERS <file>...] [LINKS <library>...])
# A program made of its sources, its own headers (seen by itself only) and the libraries it
# links. TEST: a program of the tests, the benchmark or the tools.
function(halvoren_executable name)
  cmake_parse_arguments(ARG "TEST" "" "SOURCES;HEADERS;LINKS" ${ARGN})
  set(kind PRODUCT)
  if(ARG_TEST)
    set(kind TEST)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_HEADERS)
    halvoren_header_tree(${name} PRIVATE ${ARG_HEADERS})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  halvoren_warnings(${name} ${kind})
endfunction()
