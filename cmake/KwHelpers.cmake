# kw_library(name folder DEPS ...): one library per subsystem folder; every
# .cpp in the folder (and its sub-folders) belongs to it.
function(kw_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# kw_tests(folder DEPS ...): each tests/<folder>/*_test.cpp becomes one test
# program registered with CTest.
function(kw_tests folder)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*_test.cpp)
  foreach(src ${srcs})
    get_filename_component(base ${src} NAME_WE)
    set(target test_${folder}_${base})
    add_executable(${target} ${src})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
    target_compile_definitions(${target} PRIVATE
      KW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KW_BIN_DIR="${KW_BIN_DIR}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Tests may read the built demo data (game.pack, baked fonts, videos).
    foreach(data demo_data kw_videos)
      if(TARGET ${data})
        add_dependencies(${target} ${data})
      endif()
    endforeach()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      PROPERTIES ENVIRONMENT "KW_TEST_TMP=${CMAKE_BINARY_DIR}/tests/tmp")
  endforeach()
endfunction()
