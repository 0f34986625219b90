# zepla_add_test(NAME SOURCES file... LIBS target...)
# One Qt Test executable registered with ctest.
# zepla_register_test(NAME TARGET target [LAUNCHER command...] [ARGS argument...] [ENVIRONMENT VAR=value...])
# A further run of such an executable (a few of its cases, under another launcher such as xvfb-run), in a
# world of its own all the same. Every test runs without a display in a world of its own that
# starts empty at every run, so tests never meet under ctest -j and never see what the machine happens to
# have: its own home, XDG folders (config, data, cache, state, runtime), a temporary folder, system XDG
# folders that hold the icon themes and the MIME database but no desktop handlers nor default applications,
# a LibreOffice profile, and a fontconfig configuration that names only the fonts scripts/setup installs.
# The world is removed when the test passes.
# Every source starts with tests/support/HangGuard.h: waits without a limit of their own wait up to its guard.
# The time limits below are hang guards too, set for a busy two-core machine.

# The font folders of the packages scripts/setup installs, and the math fonts it gathers. Fonts that other
# packages bring (TeX's Type 1 fonts, LibreOffice's symbols, a user's own) are left out on purpose: a test
# that means DejaVu Sans gets DejaVu Sans on any machine.
set(ZEPLA_TEST_FONT_DIRS
  /usr/share/fonts/truetype/noto
  /usr/share/fonts/truetype/dejavu
  /usr/share/fonts/opentype/urw-base35
  /usr/share/fonts/type1/urw-base35
  /usr/share/fonts/opentype/comic-neue
  /usr/share/fonts/opentype/asana-math
  /usr/share/texmf/fonts/opentype/public/lm
  /usr/share/texmf/fonts/opentype/public/lm-math
  /usr/share/texmf/fonts/opentype/public/tex-gyre-math)

# Writes the tests' fontconfig configuration once per configure: the folders above, a cache of the build's
# own (read beside the system's), and the machine's matching rules without the ones that add folders.
function(zepla_write_test_font_config path)
  get_property(written GLOBAL PROPERTY ZEPLA_TEST_FONT_CONFIG_WRITTEN)
  if(written)
    return()
  endif()
  set_property(GLOBAL PROPERTY ZEPLA_TEST_FONT_CONFIG_WRITTEN TRUE)
  set(dirs ${ZEPLA_TEST_FONT_DIRS})
  if(ZEPLA_MATH_FONT_DIR)
    list(APPEND dirs ${ZEPLA_MATH_FONT_DIR})
  endif()
  set(body "")
  foreach(dir ${dirs})
    string(APPEND body "  <dir>${dir}</dir>\n")
  endforeach()
  file(GLOB rules /etc/fonts/conf.d/*.conf)
  list(SORT rules)
  foreach(rule ${rules})
    file(READ ${rule} text)
    if(NOT text MATCHES "<dir[ >]")
      string(APPEND body "  <include ignore_missing=\"yes\">${rule}</include>\n")
    endif()
  endforeach()
  get_filename_component(folder ${path} DIRECTORY)
  file(WRITE ${path}
    "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
    "<!-- Written by cmake/ZeplaTesting.cmake: the fonts Zepla's tests mean, and no others. -->\n"
    "<fontconfig>\n${body}  <cachedir>${folder}/fontconfig-cache</cachedir>\n"
    "  <cachedir>/var/cache/fontconfig</cachedir>\n</fontconfig>\n")
endfunction()

function(zepla_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE Qt6::Test ${ARG_LIBS})
  target_compile_definitions(${name} PRIVATE ZEPLA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/HangGuard.h)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  zepla_register_test(${name} TARGET ${name})
endfunction()

function(zepla_register_test name)
  cmake_parse_arguments(ARG "" "TARGET" "LAUNCHER;ARGS;ENVIRONMENT" ${ARGN})
  set(fonts ${CMAKE_BINARY_DIR}/test-world/fonts.conf)
  zepla_write_test_font_config(${fonts})
  set(home ${CMAKE_BINARY_DIR}/test-homes/${name})
  # The system folders link only what every program expects to find (icon themes, MIME types, font files
  # looked up by their path, as the math engine's fallback fonts are) and hold an empty applications folder,
  # so the machine's PDF handlers and mimeapps.list never answer a test. The temporary folder is the world's
  # too (open to all with the sticky bit, as /tmp is, for cases that run as an ordinary user), so whatever a
  # test program writes, even when it is killed, is in its world: the world goes when the program passes,
  # stays for a look when it fails, and goes at the next run in any case. A program killed by a signal is
  # reported as killed by it.
  add_test(NAME ${name}
    COMMAND sh -c "world=\"$1\"; shift; rm -rf \"$world\" && mkdir -p \"$world/runtime\" \"$world/tmp\" \
\"$world/system/share/applications\" \"$world/system/config\" \"$world/office-profile\" \"$world/.config\" \
\"$world/.local/share\" \"$world/.local/state\" \"$world/.cache\" && chmod 0700 \"$world/runtime\" && \
chmod 1777 \"$world/tmp\" && ln -s /usr/share/icons /usr/share/pixmaps /usr/share/mime /usr/share/fonts \"$world/system/share/\" \
|| exit; \"$@\"; status=$?; if [ $status -eq 0 ]; then rm -rf \"$world\"; elif [ $status -gt 128 ]; then \
kill -$((status - 128)) $$; fi; exit $status"
            zepla-test ${home} ${ARG_LAUNCHER} $<TARGET_FILE:${ARG_TARGET}> ${ARG_ARGS})
  set(environment
    QT_QPA_PLATFORM=offscreen
    OMP_THREAD_LIMIT=1
    HOME=${home}
    XDG_CONFIG_HOME=${home}/.config
    XDG_DATA_HOME=${home}/.local/share
    XDG_STATE_HOME=${home}/.local/state
    XDG_CACHE_HOME=${home}/.cache
    XDG_RUNTIME_DIR=${home}/runtime
    XDG_DATA_DIRS=${home}/system/share
    XDG_CONFIG_DIRS=${home}/system/config
    TMPDIR=${home}/tmp
    FONTCONFIG_FILE=${fonts}
    # LibreOffice reads its bootstrap variables from the environment too: a run without -env:UserInstallation
    # gets this profile, never the user's nor another test's.
    UserInstallation=file://${home}/office-profile
    QTEST_FUNCTION_TIMEOUT=3600000
    ${ARG_ENVIRONMENT})
  # What names the user's running desktop goes: xdg-mime asks a named desktop's own tools, and a session bus
  # would let a test reach the user's programs. A test then sees what a fresh CI machine shows it.
  set(desktop XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
    DBUS_SESSION_BUS_ADDRESS)
  list(TRANSFORM desktop APPEND "=unset:")
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" ENVIRONMENT_MODIFICATION "${desktop}"
    TIMEOUT 5400)
endfunction()
