# Windows tree: the program and its tests, run under Wine. Everything links statically so the
# binaries run on a clean Windows too.
# No time stamp in the executables, so the same sources give the same files.
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp)
add_compile_definitions(WINVER=0x0601 _WIN32_WINNT=0x0601 _WIN32_IE=0x0700 STRICT NOMINMAX WIN32_LEAN_AND_MEAN)

set(gtest_force_shared_crt OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

enable_language(RC)
add_subdirectory(res)
add_subdirectory(framework)
add_subdirectory(lookup)
add_subdirectory(controls)
add_subdirectory(app)
add_subdirectory(service)
add_subdirectory(tests)
