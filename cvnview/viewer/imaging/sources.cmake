# Sources of the imaging kit, relative to cvnview/viewer/.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MAGICKPP REQUIRED IMPORTED_TARGET Magick++)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)

set(CVN_IMAGING_SOURCES
  imaging/ImageCodec.h
  imaging/ImageOps.h
  imaging/ImagingCli.h
)
set(CVN_IMAGING_LIBS
  PkgConfig::MAGICKPP PkgConfig::LIBTIFF PkgConfig::LIBPNG PkgConfig::LIBJPEG
)

# The image view adds its own files.
include(${CMAKE_CURRENT_LIST_DIR}/view/sources.cmake OPTIONAL)
