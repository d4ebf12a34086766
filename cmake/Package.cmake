# SPDX-FileCopyrightText: 2026 Orvendel developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package: `cpack` in a build configured with the "package" preset
# (see scripts/package). The version is the project's.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvendel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Orvendel developers <orvendel@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are the shared libraries the program links, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's own texts (the text box's menu) in French; native on Wayland desktops.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "oracle of 22 cards on love and sexuality")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Orvendel is a small desktop program, in French, that consults an oracle of
22 cards on love and sexuality. Think of a question and draw one card for a
direct answer, two cards for what speaks for and against it with a synthesis,
or four cards for you, the obstacles, the discussion and the prevailing mood,
with a synthesis. The program shows each card's picture at the place of its
role and writes the oracle's answer beside them.

It comes with its own illustrated deck, sharp on high-density screens, and
reads a deck of one's own from any folder of JPEG pictures.")
# What `strip` leaves of no use in the program (the compiler's notes), as
# Debian's own packaging tools remove it.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripNotes.cmake)
include(CPack)
