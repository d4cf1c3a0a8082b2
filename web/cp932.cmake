# The CP932 tables of the web build, read from glibc's converter on the
# building machine into DIR/cp932_data.h (used by web/CMakeLists.txt and, for
# its native test, by web/native.cmake). ROOT is the project's folder.
function(seirei_cp932_table dir root)
  add_custom_command(
    OUTPUT ${dir}/cp932_data.h
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${Python3_EXECUTABLE} ${root}/tools/cp932_table.py ${dir}/cp932_data.h
    DEPENDS ${root}/tools/cp932_table.py
    COMMENT "Reading glibc's CP932 table"
    VERBATIM)
endfunction()
