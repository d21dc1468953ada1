# Native tree: the portable code, its tests, fuzz target and benchmarks, and the service.
option(TARVELO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TARVELO_FUZZ "Build the libFuzzer targets (clang)" OFF)

if(TARVELO_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
endif()
if(TARVELO_FUZZ)
    # Everything gets coverage instrumentation; only the fuzz targets link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all)
    add_link_options(-fsanitize=address,undefined)
endif()

# A libFuzzer target: its own main() from libFuzzer; `ninja fuzz_targets` builds them all.
if(TARVELO_FUZZ)
    add_custom_target(fuzz_targets)
endif()
function(add_fuzz_target name)
    add_executable(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(fuzz_targets ${name})
endfunction()

find_package(GTest REQUIRED)
find_package(benchmark QUIET)

add_library(portable STATIC
    app/KeywordText.cpp
    app/ResultRows.cpp
    framework/String.cpp
    lookup/Suggestions.cpp)
target_compile_definitions(portable PUBLIC SUGGEST_SERVICE_ROOT="${SUGGEST_SERVICE_ROOT}")

add_subdirectory(tests)
if(EXISTS ${CMAKE_SOURCE_DIR}/service/CMakeLists.txt)
    add_subdirectory(service)
endif()
