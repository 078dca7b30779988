# cpack -G DEB: a package for /usr whose dependencies dpkg-shlibdeps finds.
set(CPACK_PACKAGE_NAME tindravel)
set(CPACK_PACKAGE_VENDOR "The Tindravel developers")
set(CPACK_PACKAGE_CONTACT "Tindravel developers <tindravel@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "countdown timer in a small always-on-top window")
set(CPACK_PACKAGE_DESCRIPTION
    "Tindravel counts down in a small window that stays above all others and plays\n\
a list of tones shortly before the end. A second start pauses, resumes or\n\
closes the running countdown. Settings and tones are plain text files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
