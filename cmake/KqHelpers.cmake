# kq_add_qtest(NAME SOURCES src... LIBS lib... [GUI])
# One QtTest executable registered with ctest. GUI tests run on the offscreen platform with
# the Chinese locale pinned, so that they need no display and give the same names everywhere.
function(kq_add_qtest name)
    cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    # QtTest's watchdog: a test function that hangs fails, naming itself, long before ctest's
    # limit ends the whole program.
    set(env "LANG=zh_CN.UTF-8" "LC_ALL=C.UTF-8" "QTEST_FUNCTION_TIMEOUT=120000")
    if(ARG_GUI)
        list(APPEND env "QT_QPA_PLATFORM=offscreen")
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT 300)
endfunction()

# kq_add_bench(NAME SOURCES src... LIBS lib...): a Google Benchmark program in build/bench/.
function(kq_add_bench name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_link_libraries(${name} PRIVATE benchmark::benchmark ${ARG_LIBS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# kq_add_fuzzer(NAME SOURCES src... LIBS lib...): a libFuzzer target (fuzz preset, clang).
function(kq_add_fuzzer name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
endfunction()

# kq_test_modules(NAME): a test that loads the modules as built, from the build folder it gets
# as KQ_MODULE_DIR (Modules::setFolder).
function(kq_test_modules name)
    target_compile_definitions(${name} PRIVATE KQ_MODULE_DIR="${KQ_PROGRAM_DIR}")
    add_dependencies(${name} kqnetwork kqpages kqpassword kqcodecs)
endfunction()
