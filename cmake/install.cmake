# Installing KORAM like any other Linux tool, and its Debian package.
#
#   cmake --install build/release --prefix /usr/local
#   cd build/release && cpack -G DEB
#
# Under the prefix: bin/koram, the help file pair in share/koram, the
# manual page in share/man/man1 and the README, copyright and changelog in
# share/doc/koram. The program finds the help pair from where it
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

# The manual page and the changelog are installed compressed as Debian wants
# them: gzip at its best, without the file's name and time, so the same
# sources give the same package.
find_program(KORAM_GZIP gzip REQUIRED)
function(koram_gzip source target)
  get_filename_component(target_dir ${target} DIRECTORY)
  file(MAKE_DIRECTORY ${target_dir})
  execute_process(COMMAND ${KORAM_GZIP} -9 -n -c ${source} OUTPUT_FILE ${target}
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip could not compress ${source}")
  endif()
endfunction()
koram_gzip(${CMAKE_BINARY_DIR}/man/koram.1 ${CMAKE_BINARY_DIR}/man/koram.1.gz)
# The changelog is read when the build is configured; a change to it does so again.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/data/changelog)
koram_gzip(${CMAKE_SOURCE_DIR}/data/changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)

install(TARGETS koram RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/data/KORAM.HLP ${CMAKE_SOURCE_DIR}/data/KORAM.NDX
        DESTINATION ${CMAKE_INSTALL_DATADIR}/koram)
install(FILES ${CMAKE_BINARY_DIR}/man/koram.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The README, the copyright and the changelog in share/doc/koram.
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/data/copyright
              ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: cpack -G DEB in the build directory. Its dependencies
# are found from the libraries the program links (dpkg-shlibdeps), besides
# the programs named below.
set(KORAM_PACKAGE_MAINTAINER "KORAM maintainers <koram@kornath-bbs.example>" CACHE STRING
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
# What the program runs: less, the default viewer of F2, on the sysop's
# screen, and 7-Zip's 7zz, through which ARJ and SDN archives are read. The
# libraries the program links are added to them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "less, 7zip")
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
  # A user's build and what tools/setup.sh installs for one.
  add_test(NAME install_user_build
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/user_build.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  add_test(NAME install_setup_runtime
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/setup_runtime.sh
                   ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
  set_tests_properties(install_prefix install_deb_package install_user_build
                       install_setup_runtime PROPERTIES TIMEOUT 300)
endif()
