# `cmake --build build --target package`: a Debian package of the installed tree,
# kqnotebook_VERSION_ARCH.deb. Included from the top-level list, where CPack must be.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kqnotebook)
set(CPACK_PACKAGE_VENDOR "KQ Notebook developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "weekly notebook beside a Chinese lunar calendar")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(KQ_MAINTAINER "KQ Notebook developers <maintainers@kqnotebook.org>" CACHE STRING
    "Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KQ_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${KQ_HOMEPAGE}")
# The synopsis is the summary above; CPack indents these lines and marks the empty one.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "KQ周记事本 shows one week as six note boxes (Monday to Friday, and one box for
the weekend); every keystroke is saved at once. Beside the week a month
calendar shows lunar dates, leap months, solar terms, stem-branch names,
festivals and historic era names. One click writes the week onto the desktop
wallpaper.

Each user's notes are kept in ~/.local/share/kqnotebook/. The package also
holds kqcal, a Chinese calendar for the terminal.")
# Libraries from dpkg-shlibdeps (of the programs and of the modules they load); the rest is loaded
# at run time and no linker sees it: the platform plugins, the fonts the windows are drawn with.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-noto-cjk")
# Qt's own dialog texts in Chinese; Wayland sessions without XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xdg-desktop-portal")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
