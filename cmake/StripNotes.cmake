# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Run by CPack on the staged package: removes the .comment and .note sections
# from the installed program.
file(GLOB_RECURSE programs ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/games/orvendel
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/orvendel
     ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/libexec/orvendel/orvendel-decoder)
foreach(program IN LISTS programs)
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${program}
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
