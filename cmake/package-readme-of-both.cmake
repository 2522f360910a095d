# CPack, before it packs the Linux package of the release: both trees installed a README, and the
# native tree's is the one that names what this package holds.
file(COPY_FILE ${CPACK_NATIVE_README} ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/README.md)
