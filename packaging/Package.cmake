# The Debian package: `cmake --build BUILD --target package` writes
# BUILD/orvelle_<version>_<arch>.deb with both programs, the desktop entry,
# the icons, the guide and the pipeline under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvelle)
set(CPACK_PACKAGE_VENDOR "Orvelle")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "detect and remove systematic error in high-throughput screening assays")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvelle evaluates the background that the plates of a screening assay
share, fits a smooth surface to it, removes it, corrects each well across the
plates, counts hits, computes sigma levels and partitions plates by k-means.
Every result can be looked at as a colour-coded plate, as row and column
histograms or as a table. The package holds the desktop application orvelle
and the command-line tool orvelle-batch for screening pipelines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Orvelle developers <developers@orvelle.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from dpkg-shlibdeps; the toolkit's platform plugins are
# loaded at run time and so are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# "Online help" opens the guide in the desktop's browser.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# The workflow under /usr/share/doc/orvelle/pipelines runs in Snakemake, and
# its cluster profile submits to SLURM.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "snakemake, slurm-client")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
