# The Debian package: `scripts/package` (or `cpack -G DEB` in the build
# folder) makes pelorim_<version>_amd64.deb of everything `cmake --install`
# installs, under /usr. Its library dependencies are read from the programs
# by dpkg-shlibdeps (dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pelorim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Pelorim")
set(CPACK_PACKAGE_CONTACT "Pelorim developers <pelorim@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and small editor for MD3 models of Quake III engine games")
set(CPACK_PACKAGE_DESCRIPTION
    "Pelorim shows MD3 models, the animated triangle meshes of Quake III engine games, set up for \
Wolfenstein - Enemy Territory: their header, frames and tags, drawn with their game textures, animated, \
with the origin of every surface's material. pelorim-cli gives the same code paths to scripts: \
information, pictures, file managers' thumbnails, model checks and glTF export. A sample game of its own \
comes with it.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A build with debugging information ships its programs without it.
set(CPACK_STRIP_FILES ON)
# Beyond the libraries the programs link: Qt's platform plugins, without
# which the window cannot open, and Mesa's drivers for OpenGL.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri")
# The desktop's caches of file types and menu entries are rebuilt after the
# package's files come and go (desktop/debian/).
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/desktop/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
