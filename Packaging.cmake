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
# A stripped install also drops the compilers' identification, as Debian's own packages do.
install(CODE "
if(CMAKE_INSTALL_DO_STRIP)
    foreach(file tindravel ${TINDRAVEL_DIALOG_MODULE})
        execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
            \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${TINDRAVEL_PROGRAM_DIR}/\${file}\"
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
endif()")
# lintian's notes on the package that were looked into and hold no fault, each with its reason.
install(FILES assets/tindravel.lintian-overrides RENAME tindravel
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them: the X11 platform plugin by Qt (the Qt
# libraries only recommend it, and without it the dialog cannot open), libasound by the tone
# output at the first tone.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libasound2")
include(CPack)
