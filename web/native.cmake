# The web build's pieces that are tested natively (included by the top
# CMakeLists.txt): the CP932 tables, read from glibc here, against glibc's
# iconv itself.
set(SEIREI_WEB_GEN ${CMAKE_BINARY_DIR}/web-generated)
include(${CMAKE_CURRENT_LIST_DIR}/cp932.cmake)
seirei_cp932_table(${SEIREI_WEB_GEN} ${CMAKE_SOURCE_DIR})
add_library(seirei_cp932_table OBJECT src/base/cp932_table.cpp ${SEIREI_WEB_GEN}/cp932_data.h)
target_compile_definitions(seirei_cp932_table PRIVATE SEIREI_CP932_TABLE)
target_include_directories(seirei_cp932_table PRIVATE src ${SEIREI_WEB_GEN})
add_executable(seirei_web_tests tests/web/cp932_test.cpp)
target_include_directories(seirei_web_tests PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(seirei_web_tests PRIVATE seirei_cp932_table seirei_base GTest::gtest GTest::gtest_main)
target_compile_definitions(seirei_web_tests PRIVATE SEIREI_GAME_DIR="${GAME_DIR}"
                           SEIREI_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
if(TARGET content)
  add_dependencies(seirei_web_tests content)
endif()
gtest_discover_tests(seirei_web_tests DISCOVERY_TIMEOUT 60)

# The page in a real Chromium, when the web build's tools are installed
# (scripts/deps.sh web); it builds build-web/ first (cached), else it skips.
# From a fresh clone that build takes about 10 minutes on two busy cores
# (bench/web.md), hence the long timeout.
if(NOT SEIREI_SANITIZE)
  add_test(NAME web_page COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tests/web/page_test.py
                                 --script $<TARGET_FILE:seirei-script> --golden ${CMAKE_SOURCE_DIR}/tests/golden)
  set_tests_properties(web_page PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 2400 RUN_SERIAL TRUE)
endif()
