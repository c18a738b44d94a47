# Every file of the build, the program's and the tests', sees a 64-bit time_t and 64-bit file
# offsets, so that dates after 2038-01-19 are the same on a 32-bit system (armhf) as on a 64-bit
# one, where the C library already has them and the two definitions change nothing. The C
# library takes _TIME_BITS=64 only together with _FILE_OFFSET_BITS=64. text/failure.hpp, which
# every layer includes, stops a build that loses them.
add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)
