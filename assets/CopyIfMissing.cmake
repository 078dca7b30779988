# Copies SOURCE to DESTINATION unless DESTINATION exists: a user's own file is never replaced.
if(NOT EXISTS "${DESTINATION}")
    file(COPY_FILE "${SOURCE}" "${DESTINATION}")
endif()
