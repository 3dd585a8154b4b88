# The media player's parts beside the Player window.
list(APPEND CVN_VIEWER_SOURCES
  player/MediaBackend.h
  player/MidiSoundFont.h player/MidiSoundFont.cpp
  player/PlayerHost.h
  player/PlayerOptions.h
  player/PlayerSession.h player/PlayerSession.cpp
  player/PlayerTime.h player/PlayerTime.cpp
  player/QtMediaBackend.h player/QtMediaBackend.cpp
)
