# kw_layer_include(folder out): sets out to an include folder that holds only
# <folder> (a link to the source folder), so "<folder>/X.h" is found there and
# no other layer's header is. A target sees the layers it links and no others.
function(kw_layer_include folder out)
  set(dir ${CMAKE_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${dir}/${folder})
    file(MAKE_DIRECTORY ${dir})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/${folder} ${dir}/${folder} SYMBOLIC)
  endif()
  set(${out} ${dir} PARENT_SCOPE)
endfunction()

# kw_library(name folder DEPS ... [PRIVATE_DEPS ...]): one library per
# subsystem folder; every .cpp in the folder (and its sub-folders) belongs to
# it. DEPS are the layers below (and libraries its headers use); PRIVATE_DEPS
# the libraries only its .cpp files call.
function(kw_library name folder)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  add_library(${name} STATIC ${srcs})
  kw_layer_include(${folder} inc)
  target_include_directories(${name} PUBLIC ${inc})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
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
    kw_layer_include(tests tests_inc)
    target_include_directories(${target} PRIVATE ${tests_inc})
    target_compile_definitions(${target} PRIVATE
      KW_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KW_BIN_DIR="${KW_BIN_DIR}")
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Tests may read the built demo data (game.pack, baked fonts, videos).
    foreach(data demo_data kw_videos)
      if(TARGET ${data})
        add_dependencies(${target} ${data})
      endif()
    endforeach()
    # A program listed in KW_SERIAL_TESTS runs its cases alone (they drive the
    # game program in real time) and may take up to 15 minutes a case.
    set(serial FALSE)
    set(props ENVIRONMENT "KW_TEST_TMP=${CMAKE_BINARY_DIR}/tests/tmp")
    if(${target} IN_LIST KW_SERIAL_TESTS)
      set(serial TRUE)
      list(APPEND props TIMEOUT 900)
    endif()
    gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/tests
      PROPERTIES ${props} RUN_SERIAL ${serial})
  endforeach()
endfunction()
