# The Windows build: the core, the runner every door shares, the Win32 host
# and the seams' Windows side in src/win, and the program under two names:
# glimpt10.exe and the screen saver glimpt10.scr.
enable_language(RC)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)

file(GLOB WIN_SOURCES CONFIGURE_DEPENDS src/win/*.cpp)
list(FILTER WIN_SOURCES EXCLUDE REGEX "/win_main\\.cpp$")
add_library(glimpt10_win STATIC ${WIN_SOURCES})
target_link_libraries(glimpt10_win PUBLIC glimpt10_app glimpt10_runner windowscodecs ole32 shell32 uuid winmm gdi32 user32)

# Each program's resources (packaging/windows/glimpt10.rc.in): the icon, the
# manifest, the version, and for the screen saver the name its list shows.
file(STRINGS ${CMAKE_SOURCE_DIR}/LICENSE GLIMPT_LICENCE_COPYRIGHT REGEX "^Copyright" LIMIT_COUNT 1)
set(GLIMPT_RC_COPYRIGHT "${GLIMPT_LICENCE_COPYRIGHT}. MIT License.")
set(GLIMPT_RC_ICON ${CMAKE_SOURCE_DIR}/packaging/windows/glimpt10.ico)
set(GLIMPT_RC_MANIFEST ${CMAKE_SOURCE_DIR}/packaging/windows/glimpt10.manifest)
function(glimpt_resources rc_file program description strings)
  set(GLIMPT_RC_FILE ${program})
  set(GLIMPT_RC_DESCRIPTION ${description})
  set(GLIMPT_RC_STRINGS ${strings})
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/glimpt10.rc.in ${rc_file} @ONLY)
  # windres reads these itself; the build must know to run it again.
  set_source_files_properties(${rc_file} PROPERTIES OBJECT_DEPENDS "${GLIMPT_RC_ICON};${GLIMPT_RC_MANIFEST}")
endfunction()
glimpt_resources(${CMAKE_BINARY_DIR}/generated/glimpt10_exe.rc glimpt10.exe "Glimpt 10" "")
# String 1 is the name in Windows' list of screen savers (else the file's name).
glimpt_resources(${CMAKE_BINARY_DIR}/generated/glimpt10_scr.rc glimpt10.scr "Glimpt 10 screen saver"
                 "STRINGTABLE\nBEGIN\n  1 \"Glimpt 10\"\nEND")

add_executable(glimpt10 src/win/win_main.cpp ${CMAKE_BINARY_DIR}/generated/glimpt10_exe.rc)
# A console program, so that the headless runner's messages reach the shell
# that started it; the window hides the console it was started without.
target_link_libraries(glimpt10 PRIVATE glimpt10_win -municode)
set_target_properties(glimpt10 PROPERTIES SUFFIX .exe)

# The screen saver: the same program, which follows the saver protocol when
# its name ends in .scr, but a GUI one, as Windows starts it from its
# settings panel, so that no console window comes up.
add_executable(glimpt10_scr WIN32 src/win/win_main.cpp ${CMAKE_BINARY_DIR}/generated/glimpt10_scr.rc)
target_link_libraries(glimpt10_scr PRIVATE glimpt10_win -municode)
set_target_properties(glimpt10_scr PROPERTIES OUTPUT_NAME glimpt10 SUFFIX .scr)

# The driver of the Wine tests (tests/windows_window_test.sh).
add_executable(saver_driver tests/win/saver_driver.cpp)
target_link_libraries(saver_driver PRIVATE gdi32 user32 -municode)

# The installer (NSIS) and the zip: cmake --build build-win --target glimpt10_packages
find_program(MAKENSIS makensis)
find_program(ZIP zip)
if(MAKENSIS AND ZIP)
  add_custom_target(glimpt10_packages
    COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/windows/make-packages.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}
            ${PROJECT_VERSION}
    DEPENDS glimpt10 glimpt10_scr
    COMMENT "Making the installer and the zip"
    VERBATIM)
endif()

# The unit tests that need no platform, cross-built and run under Wine by
# tests/windows_unit_test.sh (GoogleTest from Debian's googletest sources).
set(GLIMPT_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(EXISTS ${GLIMPT_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GLIMPT_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(WIN_UNIT_TESTS
    crazy_circles display floating_pyramid font machine night_moon pillars_prisms raster_ellipses raster_fill
    raster_lines shell text_cursor time_display trig_pixels_targets key_script option_table page_query dom_keys
    run_sequence)
  foreach(name ${WIN_UNIT_TESTS})
    add_executable(${name}_test tests/${name}_test.cpp)
    target_link_libraries(${name}_test PRIVATE glimpt10_win gtest gtest_main)
    # tests/test_support.h reads the shared fixtures from here.
    target_compile_definitions(${name}_test PRIVATE GLIMPT_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
    set_target_properties(${name}_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  endforeach()
  add_executable(win_platform_test tests/win/win_platform_test.cpp)
  target_include_directories(win_platform_test PRIVATE tests)
  target_link_libraries(win_platform_test PRIVATE glimpt10_win gtest gtest_main)
  target_compile_definitions(win_platform_test PRIVATE GLIMPT_TEST_FIXTURES="${CMAKE_SOURCE_DIR}/tests/fixtures")
  set_target_properties(win_platform_test PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
endif()
