# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# orvendel_add_test(<name> SOURCES <files...> LIBS <targets...>
#                   [ENVIRONMENT <VAR=value...>] [LAUNCHER <command...>] [LABELS <labels...>])
# Builds one test program and registers it with CTest; a launcher, when
# given, runs the program (for instance inside an X server). Long runs carry
# the label "long", so that `ctest -LE long` leaves them out.
function(orvendel_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT;LAUNCHER;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  add_test(NAME ${name} COMMAND ${ARG_LAUNCHER} $<TARGET_FILE:${name}>)
  if(ARG_ENVIRONMENT)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  if(ARG_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}")
  endif()
endfunction()
