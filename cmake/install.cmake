# Installing KORAM like any other Linux tool, and its Debian package.
#
#   cmake --install build/release --prefix /usr/local
#   cd build/release && cpack -G DEB
#
# Under the prefix: bin/koram, the help file pair in share/koram and the
# manual page in share/man/man1. The program finds the help pair from where it
# lies itself, so a prefix can be chosen at install time and the tree moved.

include(GNUInstallDirs)

# The program's version and the way from its own directory to its data
# directory come from here, in a header generated into the build tree; the
# manual page is made with the same values.
file(RELATIVE_PATH KORAM_DATA_FROM_PROGRAM
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/koram)
set(KORAM_GENERATED_INCLUDE ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/cmake/program_info.h.in
               ${KORAM_GENERATED_INCLUDE}/program_info.h @ONLY)
target_include_directories(koram_frame PRIVATE ${KORAM_GENERATED_INCLUDE})
configure_file(${CMAKE_SOURCE_DIR}/data/koram.1.in ${CMAKE_BINARY_DIR}/man/koram.1 @ONLY)

install(TARGETS koram RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/KORAM.HLP ${CMAKE_SOURCE_DIR}/data/KORAM.NDX
        DESTINATION ${CMAKE_INSTALL_DATADIR}/koram)
install(FILES ${CMAKE_BINARY_DIR}/man/koram.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The Debian package: cpack -G DEB in the build directory. Its dependencies
# are found from the libraries the program links (dpkg-shlibdeps), besides
# the programs named below.
set(KORAM_PACKAGE_MAINTAINER "KORAM maintainers" CACHE STRING
    "Maintainer field of the Debian package (Name <address>)")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME koram)
set(CPACK_PACKAGE_VENDOR "KORAM")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file area manager for Kornath bulletin board systems")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Full-screen 80x25 text-mode tool with which a sysop keeps the file areas\n\
of a Kornath BBS in order: it browses the file lists (KOFILES.BBS), sorts\n\
them, checks the recorded sizes against the disk and writes each area's\n\
header, on screen or unattended from the command line (cron). It works on\n\
the BBS's own files byte for byte and respects the locks of a BBS running\n\
beside it.")
set(CPACK_PACKAGE_CONTACT "${KORAM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORAM_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# less is the default viewer of F2, run on the sysop's screen; the libraries
# the program links are added to it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS less)
# ARJ and SDN archives are read through 7-Zip's 7zz.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS 7zip)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

if(KORAM_TESTS)
  # The installed tree and the package, each put down in a temporary
  # directory and its program started from there.
  # The tests check that the manual page renders without a warning.
  find_program(KORAM_GROFF groff REQUIRED)
  add_test(NAME install_prefix
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_prefix.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  add_test(NAME install_deb_package
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/deb_package.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_prefix install_deb_package PROPERTIES TIMEOUT 300)
endif()
