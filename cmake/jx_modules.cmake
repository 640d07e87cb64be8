# A layer is every .cpp below its folder that is not a test (*_test.cpp) and not a
# program's own main. New modules join by adding files: no list to edit.

# Optional fourth argument: libraries linked privately (nothing above sees their headers).
function(jx_add_layer target dir deps)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.c)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  if(NOT srcs)
    set(stub ${CMAKE_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(srcs ${stub})
  endif()
  add_library(${target} STATIC ${srcs})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${deps})
  if(ARGC GREATER 3)
    target_link_libraries(${target} PRIVATE ${ARGV3})
  endif()
endfunction()

function(jx_add_tests target dir deps)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE jx_testmain ${deps} GTest::gtest)
  if(TARGET GTest::gmock)
    target_link_libraries(${target} PRIVATE GTest::gmock)
  endif()
  # The test main sets the headless environment itself (SDL offscreen, dummy audio).
  # ThreadSanitizer runs the programs many times slower: their time grows with it.
  set(timeout 300)
  if(JX_TSAN)
    set(timeout 1500)
  elseif(JX_SANITIZE OR JX_FUZZ)
    # The long whole-game runs (tens of thousands of ticks, drawn) at -O1 under ASan.
    set(timeout 900)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${timeout})
endfunction()
