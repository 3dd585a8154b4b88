# Preview widgets: cursor files, the animated GIF view and the text and
# binary viewer.
list(APPEND CVN_VIEWER_SOURCES
  preview/CursorFile.h preview/CursorFile.cpp
  preview/CursorPreview.h preview/CursorPreview.cpp
)
list(APPEND CVN_VIEWER_SOURCES
  preview/TFileViewer.h preview/TFileViewer.cpp
)
list(APPEND CVN_VIEWER_SOURCES
  preview/TGIFImage.h preview/TGIFImage.cpp
)
