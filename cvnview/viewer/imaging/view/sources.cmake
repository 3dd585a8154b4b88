# The image view widget and the effects dialog, relative to cvnview/viewer/.
list(APPEND CVN_IMAGING_SOURCES
  imaging/view/ImageViewGeometry.h imaging/view/ImageViewGeometry.cpp
  imaging/view/ImageTransition.h imaging/view/ImageTransition.cpp
  imaging/view/TPMultiImage.h imaging/view/TPMultiImage.cpp
  imaging/view/EffectPreviewer.h imaging/view/EffectPreviewer.cpp
  imaging/view/TEffectForm.h imaging/view/TEffectForm.cpp
)
