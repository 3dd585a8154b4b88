# Sources of the imaging kit, relative to cvnview/viewer/.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MAGICKPP REQUIRED IMPORTED_TARGET GLOBAL Magick++)
pkg_check_modules(LIBTIFF REQUIRED IMPORTED_TARGET GLOBAL libtiff-4)
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET GLOBAL libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET GLOBAL libjpeg)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET GLOBAL zlib)
pkg_check_modules(LIBEXIF REQUIRED IMPORTED_TARGET GLOBAL libexif)
pkg_check_modules(TURBOJPEG REQUIRED IMPORTED_TARGET GLOBAL libturbojpeg)
pkg_check_modules(LIBWEBP REQUIRED IMPORTED_TARGET GLOBAL libwebp libwebpdemux)
pkg_check_modules(LIBHEIF REQUIRED IMPORTED_TARGET GLOBAL libheif)
pkg_check_modules(LIBJXL REQUIRED IMPORTED_TARGET GLOBAL libjxl libjxl_threads)

set(CVN_IMAGING_SOURCES
  imaging/ImagingLog.h imaging/ImagingLog.cpp
  imaging/ImageCodec.h imaging/ImageCodec.cpp
  imaging/ImageHeaderReader.h imaging/ImageHeaderReader.cpp
  imaging/ImageOps.h imaging/ImageOps.cpp
  imaging/PixelLayout.h
  imaging/ConvertSettings.h imaging/ConvertSettings.cpp
  imaging/ImageConvertEngine.h imaging/ImageConvertEngine.cpp
  imaging/ImagingCli.h imaging/ImagingCli.cpp
  imaging/PaletteQuantizer.h imaging/PaletteQuantizer.cpp
  imaging/JpegCodec.h imaging/JpegCodec.cpp
  imaging/ExifOrientation.h imaging/ExifOrientation.cpp
  imaging/JpegTransform.h imaging/JpegTransform.cpp
  imaging/MagickCodec.h imaging/MagickCodec.cpp
  imaging/BmpWriter.h imaging/BmpWriter.cpp
  imaging/GifWriter.h imaging/GifWriter.cpp
  imaging/PcxReader.h imaging/PcxReader.cpp
  imaging/PcxWriter.h imaging/PcxWriter.cpp
  imaging/PngWriter.h imaging/PngWriter.cpp
  imaging/TgaReader.h imaging/TgaReader.cpp
  imaging/TgaWriter.h imaging/TgaWriter.cpp
  imaging/TiffWriter.h imaging/TiffWriter.cpp
  imaging/DeepPixels.h imaging/DeepPixels.cpp
  imaging/WebpCodec.h imaging/WebpCodec.cpp
  imaging/HeifCodec.h imaging/HeifCodec.cpp
  imaging/JxlCodec.h imaging/JxlCodec.cpp
)
# Magick++ is linked only: its compile flags (OpenMP among them) apply to the
# one source that includes it, below, so every other source of the viewer
# and its users shares the common precompiled header.
set(CVN_IMAGING_LIBS
  $<LINK_ONLY:PkgConfig::MAGICKPP> PkgConfig::LIBTIFF PkgConfig::LIBPNG PkgConfig::LIBJPEG PkgConfig::ZLIB PkgConfig::LIBEXIF PkgConfig::TURBOJPEG
  PkgConfig::LIBWEBP PkgConfig::LIBHEIF PkgConfig::LIBJXL
)

# The image view adds its own files.
include(${CMAKE_CURRENT_LIST_DIR}/view/sources.cmake OPTIONAL)

set(CVN_MAGICK_SOURCE ${CMAKE_CURRENT_LIST_DIR}/MagickCodec.cpp)
set_source_files_properties(${CVN_MAGICK_SOURCE} PROPERTIES
  COMPILE_OPTIONS "$<TARGET_PROPERTY:PkgConfig::MAGICKPP,INTERFACE_COMPILE_OPTIONS>"
  COMPILE_DEFINITIONS "$<TARGET_PROPERTY:PkgConfig::MAGICKPP,INTERFACE_COMPILE_DEFINITIONS>"
  INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:PkgConfig::MAGICKPP,INTERFACE_INCLUDE_DIRECTORIES>"
  SKIP_PRECOMPILE_HEADERS ON)

# The pixel loops of the picture operations are written to be vectorised.
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/ImageOps.cpp PROPERTIES COMPILE_OPTIONS "-O3")
