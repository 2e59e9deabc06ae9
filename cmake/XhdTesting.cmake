# What every test process, and the generator the build runs, gets in its
# environment. Under XHD_SANITIZE the sanitizers stop at the first error, and
# the leak checker runs at exit with the suppressions for what third-party
# libraries keep until then; our own leaks are fixed, never suppressed. The
# thread sanitizer leaves aside races whose every access is inside Qt, which
# is not built for it (see the README).
set(XHD_TEST_ENVIRONMENT "")
if(XHD_SANITIZE)
    list(APPEND XHD_TEST_ENVIRONMENT
        "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1"
        "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/lsan-suppressions.txt:print_suppressions=0"
        "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
        "TSAN_OPTIONS=suppressions=${CMAKE_CURRENT_LIST_DIR}/tsan-suppressions.txt:halt_on_error=1:second_deadlock_stack=1")
endif()

# Registers one Qt Test unit test: builds it from SOURCES, links LINKS and
# Qt6::Test, and runs it under LABEL ("unit" unless given) on the offscreen
# platform. DEFINES are private compile definitions of the test.
#   xhd_add_unit_test(tst_convert SOURCES tests/tst_convert.cpp LINKS xhd_base)
function(xhd_add_unit_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL" "SOURCES;LINKS;DEFINES")
    if(NOT arg_SOURCES)
        set(arg_SOURCES tests/${name}.cpp)
    endif()
    if(NOT arg_LABEL)
        set(arg_LABEL unit)
    endif()
    qt_add_executable(${name} ${arg_SOURCES})
    set_target_properties(${name} PROPERTIES WIN32_EXECUTABLE OFF MACOSX_BUNDLE OFF)
    target_link_libraries(${name} PRIVATE ${arg_LINKS} Qt6::Test)
    if(arg_DEFINES)
        target_compile_definitions(${name} PRIVATE ${arg_DEFINES})
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set(environment QT_QPA_PLATFORM=offscreen ${XHD_TEST_ENVIRONMENT})
    set_tests_properties(${name} PROPERTIES LABELS ${arg_LABEL} ENVIRONMENT "${environment}")
endfunction()
