# The service's libraries in the Windows tree: SQLite, libmicrohttpd, utf8proc, Snowball's
# libstemmer and Hunspell as tools/windows-libs.sh built them (static, in TARVELO_WINDOWS_LIBS), and CLI11's headers, which
# are the same for both trees.
set(TARVELO_WINDOWS_LIBS "${CMAKE_SOURCE_DIR}/build/windows-libs/prefix" CACHE PATH
    "Where tools/windows-libs.sh installed the service's libraries for Windows")
if(NOT EXISTS "${TARVELO_WINDOWS_LIBS}/.ready")
    message(FATAL_ERROR "No Windows libraries in ${TARVELO_WINDOWS_LIBS}: run tools/windows-libs.sh")
endif()

add_library(SQLite3 STATIC IMPORTED)
set_target_properties(SQLite3 PROPERTIES
    IMPORTED_LOCATION "${TARVELO_WINDOWS_LIBS}/lib/libsqlite3.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TARVELO_WINDOWS_LIBS}/include")

add_library(MHD STATIC IMPORTED)
set_target_properties(MHD PROPERTIES
    IMPORTED_LOCATION "${TARVELO_WINDOWS_LIBS}/lib/libmicrohttpd.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TARVELO_WINDOWS_LIBS}/include"
    INTERFACE_LINK_LIBRARIES "ws2_32")

add_library(UTF8PROC STATIC IMPORTED)
set_target_properties(UTF8PROC PROPERTIES
    IMPORTED_LOCATION "${TARVELO_WINDOWS_LIBS}/lib/libutf8proc.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TARVELO_WINDOWS_LIBS}/include"
    INTERFACE_COMPILE_DEFINITIONS "UTF8PROC_STATIC")

add_library(STEMMER STATIC IMPORTED)
set_target_properties(STEMMER PROPERTIES
    IMPORTED_LOCATION "${TARVELO_WINDOWS_LIBS}/lib/libstemmer.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TARVELO_WINDOWS_LIBS}/include")

# Included as <hunspell/hunspell.hxx>, as natively; HUNSPELL_STATIC: no DLL imports.
add_library(HUNSPELL STATIC IMPORTED)
set_target_properties(HUNSPELL PROPERTIES
    IMPORTED_LOCATION "${TARVELO_WINDOWS_LIBS}/lib/libhunspell.a"
    INTERFACE_INCLUDE_DIRECTORIES "${TARVELO_WINDOWS_LIBS}/include"
    INTERFACE_COMPILE_DEFINITIONS "HUNSPELL_STATIC")

# CLI11 is header-only; its headers are reached through a directory of their own, since the
# system include directory as a whole is not for the Windows compiler.
set(CLI11_INCLUDE "${CMAKE_BINARY_DIR}/cli11")
file(MAKE_DIRECTORY "${CLI11_INCLUDE}")
file(CREATE_LINK /usr/include/CLI "${CLI11_INCLUDE}/CLI" SYMBOLIC)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${CLI11_INCLUDE}")

set(PLATFORM_LIBRARIES shell32 ole32 advapi32 user32)
